/*
 * Looks up a language text by id and fills its %s places from the given values, if any.
 */
#include "syncui/sync_texts.h"

#include "wlib/fill_in_texts.h"
#include "wlib/langstring.h"

std::string syncText(int id, std::initializer_list<std::string> values) {
  const std::string text = LangString().Get(static_cast<std::uint32_t>(id));
  return values.size() ? fillInTexts(text, values) : text;
}
