#include "ui/sources_menu_placement.h"

#include <algorithm>

wxRect sourcesMenuRect(const wxRect& button, const wxSize& screen, const wxRect& window) {
  const int left = button.x + kSourcesMenuWidth > screen.x ? screen.x - 428 : button.x;
  const int top = button.y + kSourcesMenuHeight + 1 > screen.y ? screen.y - 426 : button.GetBottom() + 2;
  wxRect menu(left, top, kSourcesMenuWidth, kSourcesMenuHeight);
  if (window.IsEmpty()) return menu;
  // Inside the window where it has room; a window narrower or lower than
  // the menu keeps the menu's left or top edge on its own.
  if (menu.GetRight() > window.GetRight()) menu.x = std::max(window.x, window.GetRight() + 1 - kSourcesMenuWidth);
  if (menu.GetBottom() > window.GetBottom()) menu.y = std::max(window.y, window.GetBottom() + 1 - kSourcesMenuHeight);
  return menu;
}
