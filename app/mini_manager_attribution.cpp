// Attribution and post-download registration: placeholders that keep the
// controller linking until these operations have their own units.
#include "app/mini_manager.h"

std::wstring MiniManager::GetPromoteID() { return std::wstring(); }

void MiniManager::WritePromoteId() {}

void MiniManager::OnDownloadSuccess() {}

void MiniManager::WriteDistributeId() {}

void MiniManager::RemoveInstallDir() {}

void MiniManager::ReportCrash(const std::string& text) { (void)text; }

bool WriteUrlProtocol(const std::wstring& exePath) {
  (void)exePath;
  return false;
}
