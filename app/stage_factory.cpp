/*
 * Makes a new stage of the class that matches the given type, each built with the same manager;
 * any type outside the four listed gives null, which callers must check.
 */
#include "app/stage_factory.h"

#include "app/stage_completed.h"
#include "app/stage_download_file.h"
#include "app/stage_install_game.h"
#include "app/stage_select_dir.h"

std::unique_ptr<StageBase> CreateStage(StageType type, MiniManager* manager) {
  switch (type) {
    case STAGE_SELECT_DIR:
      return std::make_unique<StageSelectDir>(manager);
    case STAGE_DOWNLOAD_FILE:
      return std::make_unique<StageDownloadFile>(manager);
    case STAGE_INSTALL_GAME:
      return std::make_unique<StageInstallGame>(manager);
    case STAGE_COMPLETED:
      return std::make_unique<StageCompleted>(manager);
    default:
      return nullptr;
  }
}
