// A small corpus of text files on disk and an index of it, for the tests of
// query preparation and evaluation; and an independent scan of the corpus
// that says which files a criterion should find.
#pragma once

#include <fnmatch.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "index/query/query_evaluation.h"
#include "index/query/query_preparation.h"
#include "index/query/query_word.h"
#include "index/query/search_request.h"
#include "index/store/index_database.h"
#include "index/text/text_folds.h"
#include "tests/index/word_index_fixture.h"

struct CorpusFile {
  std::string name;
  std::string text;
  uint64_t time = 130000000000000000;  // FILETIME
  uint64_t size = 1000;
};

// The text of a file, line by line, as the index reads it.
class FileLines : public TextLineSource {
 public:
  explicit FileLines(const std::string& path) : in_(path) {}
  bool readLine(char* buffer, size_t size) override {
    std::string line;
    if (!std::getline(in_, line)) return false;
    line += '\n';
    const size_t length = std::min(line.size(), size - 1);
    line.copy(buffer, length);
    buffer[length] = '\0';
    return true;
  }

 private:
  std::ifstream in_;
};

class QueryCorpusTest : public WordIndexTest {
 protected:
  void SetUp() override {
    WordIndexTest::SetUp();
    openNew({.words = 2000, .files = 300, .nameBytes = 40000, .postingBytes = 400000});
    ASSERT_TRUE(db.addFile(nullptr, nullptr, 0, "<"));  // the builder's placeholder, entry 0
  }

  std::string filePath(const std::string& name) const { return folder.path(name); }

  // Writes the file and adds it to the index; its id.
  int addFile(const CorpusFile& file) {
    const std::string path = filePath(file.name);
    std::ofstream(path) << file.text;
    const std::string line = path + "\t" + std::to_string(file.time) + " " + std::to_string(file.size);
    const TextSourceOpener opener = [](const std::string& p) { return std::make_unique<FileLines>(p); };
    EXPECT_TRUE(db.addFile(nullptr, nullptr, 1, line.c_str(), line.c_str(), nullptr, nullptr, opener)) << file.name;
    files_[path] = file;
    return db.findFile(path.c_str());
  }
  // Adds a stored file line whose words come from a word file, as an index
  // build gives them ("WORD WORD ...\n<>\n").
  bool addLine(const std::string& line, const std::string& words) {
    std::FILE* file = std::tmpfile();
    if (!file) return false;
    std::fputs(words.c_str(), file);
    std::rewind(file);
    const bool added = db.addFile(nullptr, nullptr, 1, line.c_str(), line.c_str(), nullptr, file);
    std::fclose(file);
    return added;
  }
  void addFiles(const std::vector<CorpusFile>& files) {
    for (const CorpusFile& file : files) addFile(file);
  }

  // The request prepared against the index and searched; the names of the
  // files found, in the order of the results.
  std::vector<std::string> find(SearchRequest& request, const char* devicePrefix = nullptr) {
    found_.clear();
    prepareQuery(db, request);
    int running = 0;
    evaluateQuery(db, request, this, nullptr, &QueryCorpusTest::collect, &running, devicePrefix);
    return found_;
  }

  static void collect(void* data, const char* fileText, QueryWordList*, const char*, const char*, const char*) {
    auto* self = static_cast<QueryCorpusTest*>(data);
    std::string path(fileText);
    path = path.substr(0, path.find('\t'));
    const size_t slash = path.rfind('/');
    self->found_.push_back(slash == std::string::npos ? path : path.substr(slash + 1));
  }

  // --- The independent scan ---
  static std::vector<std::string> foldedWords(std::string text) {
    normalizeWordChars(text);
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
  }
  static bool indexable(const std::string& word) { return word.size() >= 2 && word.size() <= 25; }

  // The words the index holds for a file: those of its name without the
  // extension and those of its text.
  std::set<std::string> wordsOf(const CorpusFile& file) const {
    std::set<std::string> words;
    std::string stem = file.name.substr(0, file.name.rfind('.'));
    for (const std::string& w : foldedWords(stem))
      if (indexable(w)) words.insert(w);
    for (const std::string& w : foldedWords(file.text))
      if (indexable(w)) words.insert(w);
    return words;
  }
  static bool phraseIn(std::string text, const std::string& phrase) {
    collapseSpaces(text);
    normalizeWordChars(text);
    return text.find(phrase) != std::string::npos;
  }
  // What a request should find, decided file by file. Criteria texts are
  // taken as typed (the scan folds them itself).
  std::vector<std::string> expected(const SearchRequest& request) const {
    auto folded = [](const std::optional<std::string>& text) {
      std::string copy = text.value_or("");
      collapseSpaces(copy);
      normalizeWordChars(copy);
      return copy;
    };
    std::vector<std::string> names;
    for (const auto& [path, file] : files_) {
      const std::set<std::string> words = wordsOf(file);
      auto holds = [&](const std::string& w) { return words.count(w) > 0; };
      bool ok = true;
      if (const std::string all = folded(request.allWordsText); !all.empty()) {
        std::vector<std::string> typed;
        for (const std::string& w : foldedWords(all))
          if (indexable(w)) typed.push_back(w);
        ok = ok && !typed.empty() && std::all_of(typed.begin(), typed.end(), holds);
      }
      if (const std::string any = folded(request.anyWordText); !any.empty()) {
        const std::vector<std::string> typed = foldedWords(any);
        ok = ok && std::any_of(typed.begin(), typed.end(), holds);
      }
      if (const std::string none = folded(request.noneOfThoseText); !none.empty()) {
        const std::vector<std::string> typed = foldedWords(none);
        ok = ok && std::none_of(typed.begin(), typed.end(), holds);
      }
      if (const std::string phrase = folded(request.exactPhrase); !phrase.empty()) {
        bool inText = phraseIn(" " + path + " ", phrase);
        std::istringstream lines(file.text);
        for (std::string line; !inText && std::getline(lines, line);) inText = phraseIn(line + "\n", phrase);
        ok = ok && inText;
      }
      if (request.fileNamePatterns && !request.fileNamePatterns->empty()) {
        const std::string& patterns = *request.fileNamePatterns;
        bool named = false;
        std::istringstream pieces(patterns);
        for (std::string piece; !named && std::getline(pieces, piece, '|');)
          named = fnmatch(piece.c_str(), file.name.c_str(), FNM_CASEFOLD) == 0 ||
                  fnmatch(piece.c_str(), path.c_str(), FNM_CASEFOLD) == 0;
        std::string upperName = file.name, upperPatterns = patterns;
        for (char& c : upperName) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (char& c : upperPatterns) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        ok = ok && (named || upperName.find(upperPatterns) != std::string::npos);
      }
      if (ok) names.push_back(file.name);
    }
    return names;
  }

  std::map<std::string, CorpusFile> files_;  // by path, in path order = id order when added sorted
  std::vector<std::string> found_;
};
