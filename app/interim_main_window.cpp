// Nothing left here: the skinned main window (ui/) replaced the interim one.
