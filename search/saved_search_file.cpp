/*
 * Reads and writes the saved-search tree as markup. `readChildren` recurses through Folder
 * elements and turns every other element into a leaf whose criteria come from `readCriteria`.
 * `writeChildren` mirrors that walk: it writes each node's element and Name attribute, then either
 * its children or its criteria. Each step into an element with IntoElem is paired with OutOfElem,
 * so the document stands on the parent again before the next sibling is sought. Dates travel as
 * local-time text, and loading and saving go through a ListFileKeeper.
 */
#include "search/saved_search_file.h"

#include <cstdio>
#include <map>

#include "core/app_paths.h"
#include "core/brisvane_app.h"
#include "core/list_file_keeper.h"
#include "core/status_line.h"
#include "core/xml_list_file.h"
#include "wlib/int64value.h"
#include "wlib/local_time.h"
#include "wlib/markup.h"

namespace {

constexpr const char* kFolderTag = "Folder";
constexpr const char* kCriteriaTag = "Criteria";

// "Y" in any case.
bool isYes(const std::string& text) { return text == "Y" || text == "y"; }

// The leading digits of text[at, at + length), 0 when there are none.
int digitsAt(const std::string& text, size_t at, size_t length) {
  int value = 0;
  // The end of the text also stops the loop, so the date text "2008" reads its month and day as 0.
  for (size_t i = at; i < at + length && i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') break;
    // Example: "0312" read from 0 with length 4 builds 0, 3, 31, 312.
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

SearchCriteria readCriteria(MarkupDoc& doc, const std::string& name) {
  std::map<std::string, std::string> values;
  doc.IntoElem();
  while (doc.FindElem()) values[doc.GetTagName()] = doc.GetData();  // the last one wins
  doc.OutOfElem();
  // A tag that is not asked for is read and ignored; a missing tag gives empty text, so an absent
  // flag reads as off.
  const auto text = [&](const char* tag) {
    const auto found = values.find(tag);
    return found == values.end() ? std::string() : found->second;
  };
  // The criteria's name is the Name attribute passed in, not a child element.
  return SearchCriteria(name.c_str(), text("AllWords").c_str(), text("ExactPhrase").c_str(),
                        text("AnyWord").c_str(), text("NoneOfThoseWords").c_str(), text("FileName").c_str(),
                        text("SizeFrom").c_str(), text("SizeTo").c_str(), isYes(text("HasDateFrom")),
                        isYes(text("HasDateTo")), parseSavedSearchDate(text("DateFrom")),
                        parseSavedSearchDate(text("DateTo")), isYes(text("FuzzyOn")),
                        isYes(text("SearchExternal")), text("PeriodKey").c_str());
}

void readChildren(MarkupDoc& doc, std::vector<SavedSearchNode>& into) {
  doc.IntoElem();
  while (doc.FindElem()) {
    // The name is cut before the tag is tested, so folders and searches alike are held to
    // kSavedSearchNameSize.
    const std::string name = cutAtCharacter(doc.GetAttrib("Name"), kSavedSearchNameSize);
    // Any tag other than Folder, not only Criteria, is read as a saved search.
    if (doc.GetTagName() == kFolderTag) {
      SavedSearchNode folder = SavedSearchNode::folder(name);
      readChildren(doc, folder.children);
      into.push_back(std::move(folder));
    } else {
      into.push_back(SavedSearchNode::leaf(name, readCriteria(doc, name)));
    }
  }
  doc.OutOfElem();
}

void writeCriteria(MarkupDoc& doc, const SearchCriteria& c) {
  const auto text = [&](const char* tag, const char* value) {
    // An empty text is left out, and on reading the missing tag gives empty text back.
    if (value[0] != '\0') doc.AddChildElem(tag, value);
  };
  const auto flag = [&](const char* tag, bool set) {
    // A cleared flag writes nothing, which reads back as off.
    if (set) doc.AddChildElem(tag, "Y");
  };
  text("AllWords", c.AllWords);
  text("ExactPhrase", c.ExactPhrase);
  text("AnyWord", c.AnyWord);
  text("NoneOfThoseWords", c.NoneOfThoseWords);
  text("FileName", c.FileName);
  text("SizeFrom", c.SizeFrom);
  text("SizeTo", c.SizeTo);
  // A chosen period stands in for the dates.
  const bool dates = !hasPeriodChosen(c);
  flag("HasDateFrom", dates && c.HasDateFrom);
  if (dates && c.HasDateFrom) doc.AddChildElem("DateFrom", savedSearchDateText(c.DateFrom));
  flag("HasDateTo", dates && c.HasDateTo);
  if (dates && c.HasDateTo) doc.AddChildElem("DateTo", savedSearchDateText(c.DateTo));
  flag("FuzzyOn", c.FuzzyOn);
  flag("SearchExternal", c.SearchExternal);
  text("PeriodKey", c.PeriodKey);
}

void writeChildren(MarkupDoc& doc, const std::vector<SavedSearchNode>& items) {
  for (const SavedSearchNode& node : items) {
    doc.AddChildElem(node.isFolder() ? kFolderTag : kCriteriaTag);
    doc.IntoElem();
    // The attribute goes on the element just added, which IntoElem has made current.
    doc.SetAttrib("Name", node.text);
    if (node.isFolder()) {
      writeChildren(doc, node.children);
    } else {
      writeCriteria(doc, *node.record);
    }
    doc.OutOfElem();
  }
}

}  // namespace

std::string getSavedSearchesPath() { return getDataFolder() + "/" + theApp.settings.getActiveFoldersFile(); }

// The key is text; any key that reads as 0, such as the default "00", means no period.
bool hasPeriodChosen(const SearchCriteria& criteria) { return Int64Value(criteria.PeriodKey).U64() != 0; }

std::string savedSearchDateText(std::time_t date) {
  std::tm local{};
  ::localtime_r(&date, &local);
  char text[32];
  // Example: 5 March 2008 at 14:07:09 local time gives "20080305 140709", 15 characters in a
  // 32-byte buffer.
  std::snprintf(text, sizeof text, "%04d%02d%02d %02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

// Example: "20080305 140709" gives year 2008, month 3, day 5, hour 14, minute 7, second 9.
std::time_t parseSavedSearchDate(const std::string& text) {
  // Character 8, between the date and the time, is not looked at.
  return localTimeOrZero(digitsAt(text, 0, 4), digitsAt(text, 4, 2), digitsAt(text, 6, 2), digitsAt(text, 9, 2),
                         digitsAt(text, 11, 2), digitsAt(text, 13, 2));
}

std::vector<SavedSearchNode> readSavedSearches(MarkupDoc& doc) {
  std::vector<SavedSearchNode> items;
  readChildren(doc, items);
  return items;
}

MarkupDoc savedSearchDocument(const std::vector<SavedSearchNode>& items, long version) {
  MarkupDoc doc;
  // The root element carries the given version, and the tree is written below it.
  startListFile(doc, kSavedSearchRoot, version);
  writeChildren(doc, items);
  return doc;
}

std::vector<SavedSearchNode> loadSavedSearchFile(ListFileKeeper& keeper, const std::string& path,
                                               const std::string& rootText) {
  // `saveSavedSearchFile` is passed as the writer that stores the default tree.
  return loadListTree<SearchCriteria>(keeper, path, rootText, readSavedSearches, saveSavedSearchFile);
}

bool saveSavedSearchFile(ListFileKeeper& keeper, const std::vector<SavedSearchNode>& items) {
  // The version written is the running program's.
  return keeper.save(savedSearchDocument(items, theApp.getVersionNumber()));
}
