#include "ui/sources_menu_placement.h"

wxRect sourcesMenuRect(const wxRect& button, const wxSize& screen) {
  const int left = button.x + kSourcesMenuWidth > screen.x ? screen.x - 428 : button.x;
  const int top = button.y + kSourcesMenuHeight + 1 > screen.y ? screen.y - 426 : button.GetBottom() + 2;
  return wxRect(left, top, kSourcesMenuWidth, kSourcesMenuHeight);
}
