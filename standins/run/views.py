"""The main window's views as its display operations leave them, for placing
clicks: in each view, the containers shown ("+name") and hidden
("-name") beyond the skin's own first state. The driver lays the skin out
with these and clicks the centre of the named control."""

SKIN_FILE = "UISkinQuillrun.xml"

OVERLAYS = ["-ExitInstallContainer", "-SetSpeedDlgCtn", "-wnd_mask", "-page_overwrite_tips"]

# MiniManager::StartSelectDir: folder choice with the agreement row; a
# folder that passed its checks shows the disk state and usage.
FOLDER_CHOICE = ["+InstallPathLayout", "+OperationBtn", "+btn_install", "+BottomLayout", "+ButtonUISetting",
                 "+fr_disk_state", "+fr_disk_usage",
                 "-InstallingLayout", "-InstallFailLayout", "-ErrorPromptLayout", "-InstallCompleteLayout"] + OVERLAYS

# A proposed or picked folder the checks refused: its reason in the disk
# state's place.
FOLDER_REFUSED = [item for item in FOLDER_CHOICE if item not in ("+fr_disk_state", "-ErrorPromptLayout")] + \
    ["-fr_disk_state", "+ErrorPromptLayout", "+TextErrorInfo"]

# After the folder is confirmed: the installing view with its progress row
# and, in the caption, the speed button (the settings show it).
INSTALLING = ["-InstallPathLayout", "-OperationBtn", "-btn_install", "-BottomLayout", "-ButtonUISetting",
              "-ErrorPromptLayout", "-InstallFailLayout", "-InstallCompleteLayout", "+InstallingLayout",
              "+BottomInstallStateLayout", "+PrggressLayout", "+ProgressUI1", "+layout_speed", "+ButtonSpeed",
              "+ButtonUIDLPause", "-ButtonUIDLStart"] + OVERLAYS

# Paused: the speed row goes and the resume button takes the pause button's place.
PAUSED = [item for item in INSTALLING if item not in ("+ButtonUIDLPause", "-ButtonUIDLStart", "+layout_speed")] + \
    ["-ButtonUIDLPause", "+ButtonUIDLStart", "-layout_speed"]

# The speed-limit dialog over the installing view.
SPEED_DIALOG = [item for item in INSTALLING if item not in ("-SetSpeedDlgCtn", "-wnd_mask")] + \
    ["+SetSpeedDlgCtn", "+wnd_mask"]

# After the install stage: the completed view with the start button.
COMPLETED = ["-InstallPathLayout", "-OperationBtn", "-btn_install", "-BottomLayout", "-ButtonUISetting",
             "-InstallingLayout", "-InstallFailLayout", "+InstallCompleteLayout", "+btn_start_game"] + OVERLAYS


def click_args(skin_source, control, view):
    """The driver's arguments for a click on `control` in `view`."""
    return ["click", "MainWindow", skin_source, SKIN_FILE, control] + list(view)


def locate_args(skin_source, control, view):
    """The driver's arguments for the place of `control` in `view`."""
    return ["locate", "MainWindow", skin_source, SKIN_FILE, control] + list(view)
