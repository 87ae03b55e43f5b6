/*
 * Brings the kit up at start and down at the end. The road to the window thread closes first, so
 * no queued worker call runs while the rest is taken down.
 */
#include "kit/window_kit.h"

#include <wx/image.h>

#include "kit/progress_win.h"
#include "kit/skin.h"
#include "kit/sound_playback.h"
#include "kit/warning_dlg.h"
#include "kit/window_routing.h"
#include "kit/window_thread_road.h"

void installWindowKit(const std::string& skinFolder) {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  if (!skinFolder.empty()) Skin::setFolder(skinFolder);
  openWindowThreadRoad();
  installWindowDelivery();
  installWarningDialogs();
  installProgressWindows();
}

void removeWindowKit() {
  closeWindowThreadRoad();
  stopSounds();
  removeProgressWindows();
  removeWarningDialogs();
  removeWindowDelivery();
  Skin::clearCache();
}
