#include "wlib/markup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "wlib/utf8.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Characters that end an unquoted token; each is a token of its own when met
// at the start.
bool isTokenDelimiter(char c) {
  return isBlank(c) || std::strchr("<>=\\/?!", c) != nullptr;
}

// A byte that starts no well-formed UTF-8 character (from a file name in a
// single-byte code page, say) is written as a reference to the private-use
// character kRawByteBase + the byte, and a reference to one of those reads
// back as the byte itself: the file stays valid UTF-8, and names and paths
// come back byte for byte.
constexpr char32_t kRawByteBase = 0xEF00;
constexpr char32_t kRawByteFirst = kRawByteBase + 0x80;
constexpr char32_t kRawByteLast = kRawByteBase + 0xFF;

std::string escape(std::string_view text, bool forAttribute) {
  std::string out;
  out.reserve(text.size() + text.size() / 10 + 7);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      const size_t length = utf8WellFormedLength(text, i);
      if (length == 0) {
        char reference[16];
        std::snprintf(reference, sizeof reference, "&#x%X;",
                      static_cast<unsigned>(kRawByteBase + static_cast<unsigned char>(c)));
        out += reference;
      } else {
        out.append(text.substr(i, length));
        i += length - 1;
      }
      continue;
    }
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\'': if (forAttribute) out += "&apos;"; else out += c; break;
      case '"': if (forAttribute) out += "&quot;"; else out += c; break;
      // Line breaks inside a value as references: the file image writes
      // every LF as CR LF, and a reader takes runs of them as blanks, so a
      // raw one would not come back as it was (a file name may hold one).
      case '\r': out += "&#13;"; break;
      case '\n': out += "&#10;"; break;
      default: out += c;
    }
  }
  return out;
}

// The numeric character reference ("#233;" or "#xE9;", after its '&') at
// the start of `text`: its length and what it stands for. Nothing for a
// reference to no character (0, a surrogate, beyond U+10FFFF), which stays
// as it is written.
std::optional<std::pair<size_t, std::string>> numericReference(std::string_view text) {
  if (text.size() < 3 || text[0] != '#') return std::nullopt;
  const bool hex = text[1] == 'x' || text[1] == 'X';
  size_t at = hex ? 2 : 1;
  const size_t digitsStart = at;
  char32_t value = 0;
  for (; at < text.size() && at - digitsStart < 8; ++at) {
    const char c = text[at];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else break;
    value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
  }
  if (at == digitsStart || at >= text.size() || text[at] != ';') return std::nullopt;
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  std::string character;
  if (value >= kRawByteFirst && value <= kRawByteLast) {
    character.push_back(static_cast<char>(value - kRawByteBase));
  } else {
    appendUtf8(value, character);
  }
  return std::make_pair(at + 1, std::move(character));
}

int32_t length(const std::string& text) { return static_cast<int32_t>(text.size()); }

}  // namespace

std::string escapeMarkupText(std::string_view text) { return escape(text, false); }
std::string escapeMarkupAttrib(std::string_view text) { return escape(text, true); }

std::string markupFileImage(std::string_view documentText) {
  std::string image = "<?xml version=\"1.0\"?>\r\n";
  image.reserve(image.size() + documentText.size() + documentText.size() / 16 + 2);
  for (char c : documentText) {
    if (c == '\n') image += '\r';
    image += c;
  }
  image += "\r\n";
  return image;
}

std::string markupTextOfFileImage(std::string_view image) {
  std::string text;
  text.reserve(image.size());
  for (size_t i = 0; i < image.size(); ++i)
    if (!(image[i] == '\r' && i + 1 < image.size() && image[i + 1] == '\n')) text += image[i];
  return text;
}

MarkupDoc::MarkupDoc() { SetDoc(); }

MarkupDoc::~MarkupDoc() = default;

char MarkupDoc::at(int32_t offset) const {
  return offset >= 0 && offset < length(doc_) ? doc_[static_cast<size_t>(offset)] : '\0';
}

int32_t MarkupDoc::findChar(char c, int32_t from) const {
  if (from < 0) from = 0;
  const size_t found = doc_.find(c, static_cast<size_t>(from));
  return found == std::string::npos ? -1 : static_cast<int32_t>(found);
}

int32_t MarkupDoc::findText(std::string_view text, int32_t from) const {
  if (from < 0) from = 0;
  const size_t found = doc_.find(text, static_cast<size_t>(from));
  return found == std::string::npos ? -1 : static_cast<int32_t>(found);
}

bool MarkupDoc::findToken(Token& token) const {
  const int32_t size = length(doc_);
  int32_t pos = token.next < 0 ? 0 : token.next;
  while (pos < size && isBlank(doc_[static_cast<size_t>(pos)])) ++pos;
  if (pos >= size) return false;

  const char first = doc_[static_cast<size_t>(pos)];
  if (first == '"' || first == '\'') {
    token.quoted = true;
    token.left = pos + 1;
    const int32_t close = findChar(first, pos + 1);
    if (close < 0) {
      token.right = size - 1;
      token.next = size;
    } else {
      token.right = close - 1;
      token.next = close + 1;
    }
    return true;
  }
  token.quoted = false;
  token.left = pos;
  ++pos;
  if (!isTokenDelimiter(first))
    while (pos < size && !isTokenDelimiter(doc_[static_cast<size_t>(pos)])) ++pos;
  token.right = pos - 1;
  token.next = pos;
  return true;
}

std::string_view MarkupDoc::tokenText(const Token& token) const {
  if (token.right < token.left) return {};
  return std::string_view(doc_).substr(static_cast<size_t>(token.left),
                                       static_cast<size_t>(token.right - token.left + 1));
}

// A token matches a name when it is the beginning of the name and the name
// ends there or goes on with ' ', '=', '/' or '['.
bool MarkupDoc::tokenMatches(const Token& token, std::string_view name) const {
  const std::string_view text = tokenText(token);
  if (text.size() > name.size() || name.substr(0, text.size()) != text) return false;
  if (text.size() == name.size()) return true;
  const char next = name[text.size()];
  return next == ' ' || next == '=' || next == '/' || next == '[';
}

// ---------------------------------------------------------------- parsing

bool MarkupDoc::SetDoc(std::string_view text) {
  freePos_ = 1;
  ResetPos();
  doc_.assign(text);
  const size_t wanted = doc_.size() / 64 + 8;
  if (records_.size() < wanted) records_.resize(wanted);

  bool wellFormed = false;
  if (!doc_.empty()) {
    records_[0] = ElemPos{};
    const int32_t root = parseElem(0, 1);
    if (root > 0) {
      records_[0].firstChild = root;
      wellFormed = true;
    }
  }
  if (!wellFormed) {
    records_[0] = ElemPos{};
    freePos_ = 1;
  }
  ResetPos();
  return wellFormed;
}

bool MarkupDoc::IsWellFormed() const { return records_[0].firstChild != 0; }

int32_t MarkupDoc::takeRecord() {
  const int32_t record = freePos_++;
  if (static_cast<size_t>(record) >= records_.size())
    records_.resize(static_cast<size_t>(record + record / 2 + 1));
  records_[static_cast<size_t>(record)] = ElemPos{};
  return record;
}

int32_t MarkupDoc::parseError(int32_t record, const std::string& message) {
  error_ = message;
  if (record == freePos_ - 1) --freePos_;
  return -1;
}

// Parses one element under `parent`, starting at the parent's end left.
// Returns its record, 0 when the parent's end tag came first, -1 on error.
// Records are addressed by index throughout: the array may grow while the
// children are parsed.
int32_t MarkupDoc::parseElem(int32_t parent, int depth) {
  const int32_t self = takeRecord();
  records_[self].parent = parent;

  Token token;
  token.next = records_[parent].endLeft;
  std::string name;
  while (name.empty()) {
    const int32_t open = findChar('<', token.next);
    if (open < 0) return parseError(self, "Element tag not found");
    records_[self].startLeft = open;
    records_[parent].endLeft = open;

    token.next = open + 1;
    if (!findToken(token)) return parseError(self, "Abrupt end within tag");
    if (token.quoted) return parseError(self, "Tag starts with quote");
    const char first = at(token.left);
    if (first == '?' || first == '!') {
      token.next = open;
      if (!skipNode(token)) return parseError(self, "Invalid node");
      continue;
    }
    if (first == '/') {
      --freePos_;
      return 0;
    }
    name = tokenText(token);
    if (depth > kMaxDepth) return parseError(self, "Elements nested too deeply");
    const int32_t close = findChar('>', token.right + 1);
    if (close < 0) return parseError(self, "End of tag not found");
    records_[self].startRight = close;
  }

  const int32_t startRight = records_[self].startRight;
  if (at(startRight - 1) == '/') {
    records_[self].endLeft = startRight - 1;
    records_[self].endRight = startRight;
    return self;
  }

  records_[self].endLeft = startRight + 1;
  int32_t previous = 0;
  for (;;) {
    const int32_t child = parseElem(self, depth + 1);
    if (child < 0) return -1;
    if (child == 0) break;
    if (previous) records_[previous].nextSibling = child;
    else records_[self].firstChild = child;
    previous = child;
    records_[self].endLeft = records_[child].endRight + 1;
  }

  const int32_t endTag = findChar('<', records_[self].endLeft);
  if (endTag < 0) return parseError(self, "End tag of " + name + " element not found");
  records_[self].endLeft = endTag;

  token.next = endTag + 1;
  int tokens = 0;
  bool closed = false;
  while (findToken(token)) {
    ++tokens;
    if (token.quoted) continue;
    if (tokens == 1 && at(token.left) != '/')
      return parseError(self, "Expecting end tag of element " + name);
    if (tokens == 2 && !tokenMatches(token, name))
      return parseError(self, "End tag does not correspond to " + name);
    if (at(token.left) == '>') {
      closed = true;
      break;
    }
  }
  if (!closed || tokens < 2) return parseError(self, "End tag not completed for element " + name);
  records_[self].endRight = token.left;
  return self;
}

// Steps over a processing instruction, CDATA section, comment or document
// type declaration whose '<' is at token.next; token.next ends after it.
bool MarkupDoc::skipNode(Token& token) const {
  const int32_t open = token.next;
  if (length(doc_) - open - 1 < 2) return false;
  const char kind = at(open + 1);
  std::string_view endMarker;
  if (kind == '?') endMarker = "?>";
  else if (at(open + 2) == '[') endMarker = "]]>";
  else if (at(open + 2) == '-') endMarker = "-->";

  if (!endMarker.empty()) {
    const int32_t end = findText(endMarker, open + 2);
    if (end < 0) return false;
    token.next = end + static_cast<int32_t>(endMarker.size());
    return true;
  }
  // A document type declaration: brackets nest, quoted text is passed over.
  int depth = 0;
  token.next = open + 1;
  while (findToken(token)) {
    if (token.quoted) continue;
    const char c = at(token.left);
    if (c == '[') ++depth;
    else if (c == ']') --depth;
    else if (c == '>' && depth == 0) return true;
  }
  return false;
}

// ---------------------------------------------------------------- walking

void MarkupDoc::ResetPos() {
  parentPos_ = 0;
  mainPos_ = 0;
  childPos_ = 0;
  mainNodeKind_ = 0;
}

std::string MarkupDoc::tagName(int32_t record) const {
  Token token;
  token.next = records_[record].startLeft + 1;
  if (!findToken(token)) return {};
  return std::string(tokenText(token));
}

bool MarkupDoc::tagMatches(int32_t record, std::string_view name) const {
  Token token;
  token.next = records_[record].startLeft + 1;
  return findToken(token) && tokenMatches(token, name);
}

// The first element from `candidate` along the sibling chain that has the
// name (any for an empty name); 0 when none.
int32_t MarkupDoc::findSibling(int32_t candidate, std::string_view name) const {
  while (candidate && !name.empty() && !tagMatches(candidate, name))
    candidate = records_[candidate].nextSibling;
  return candidate;
}

bool MarkupDoc::FindElem(std::string_view name) {
  const int32_t start = mainPos_ ? records_[mainPos_].nextSibling : records_[parentPos_].firstChild;
  const int32_t found = findSibling(start, name);
  if (!found) return false;
  mainPos_ = found;
  parentPos_ = records_[found].parent;
  childPos_ = 0;
  mainNodeKind_ = 1;
  return true;
}

bool MarkupDoc::FindChildElem(std::string_view name) {
  if (!mainPos_) FindElem();
  const int32_t start = childPos_ ? records_[childPos_].nextSibling : records_[mainPos_].firstChild;
  const int32_t found = findSibling(start, name);
  if (!found) return false;
  childPos_ = found;
  mainPos_ = records_[found].parent;
  parentPos_ = records_[mainPos_].parent;
  mainNodeKind_ = mainPos_ ? 1 : 0;
  return true;
}

bool MarkupDoc::IntoElem() {
  if (!mainPos_) return false;
  parentPos_ = mainPos_;
  mainPos_ = childPos_;
  childPos_ = 0;
  mainNodeKind_ = mainPos_ ? 1 : 0;
  return true;
}

bool MarkupDoc::OutOfElem() {
  if (!parentPos_) return false;
  childPos_ = mainPos_;
  mainPos_ = parentPos_;
  parentPos_ = records_[parentPos_].parent;
  mainNodeKind_ = 1;
  return true;
}

// ---------------------------------------------------------------- reading

std::string MarkupDoc::GetTagName() const { return mainPos_ ? tagName(mainPos_) : std::string(); }

std::string MarkupDoc::GetData() const {
  if (!mainPos_) return {};
  const ElemPos& elem = records_[mainPos_];
  if (elem.firstChild || elem.isEmpty()) return {};

  int32_t content = elem.startRight + 1;
  while (content < elem.endLeft && isBlank(at(content))) ++content;
  if (doc_.compare(static_cast<size_t>(content), 9, "<![CDATA[") == 0 && content + 11 < elem.endLeft) {
    const int32_t start = content + 9;
    const int32_t end = findText("]]>", start);
    if (end >= 0 && end < elem.endLeft)
      return doc_.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
  }
  return decodeText(elem.startRight + 1, elem.endLeft - 1);
}

// The text of [left, right] with the five named entities and the numeric
// character references decoded; any other '&' stays as it is.
std::string MarkupDoc::decodeText(int32_t left, int32_t right) const {
  static constexpr struct {
    std::string_view name;
    char c;
  } kEntities[] = {{"lt;", '<'}, {"amp;", '&'}, {"gt;", '>'}, {"apos;", '\''}, {"quot;", '"'}};
  std::string out;
  if (left < 0) left = 0;
  if (right >= length(doc_)) right = length(doc_) - 1;
  if (right < left) return out;
  out.reserve(static_cast<size_t>(right - left + 1));
  for (int32_t pos = left; pos <= right; ++pos) {
    const char c = doc_[static_cast<size_t>(pos)];
    bool decoded = false;
    if (c == '&') {
      // What follows the '&', up to the end of the range.
      const std::string_view rest = std::string_view(doc_).substr(static_cast<size_t>(pos + 1),
                                                                  static_cast<size_t>(right - pos));
      for (const auto& entity : kEntities) {
        if (rest.substr(0, entity.name.size()) == entity.name) {
          out += entity.c;
          pos += static_cast<int32_t>(entity.name.size());
          decoded = true;
          break;
        }
      }
      if (!decoded) {
        if (auto reference = numericReference(rest)) {
          out += reference->second;
          pos += static_cast<int32_t>(reference->first);
          decoded = true;
        }
      }
    }
    if (!decoded) out += c;
  }
  return out;
}

// Finds the attribute on the start tag of `record`; its value token goes to
// `value`. The value must be quoted and stand two tokens after the name;
// only the first token matching the name is tried.
bool MarkupDoc::findAttrib(int32_t record, std::string_view name, Token* value) const {
  Token token;
  token.next = records_[record].startLeft + 1;
  int count = 0;
  int nameAt = 0;
  while (findToken(token)) {
    const char c = at(token.left);
    if (!token.quoted && (c == '/' || c == '>' || c == '?')) break;
    ++count;
    if (count == 1) continue;  // the tag name
    if (nameAt) {
      if (count < nameAt + 2) continue;
      if (!token.quoted) return false;
      *value = token;
      return true;
    }
    if (!token.quoted && c != '=' && tokenMatches(token, name)) nameAt = count;
  }
  return false;
}

std::string MarkupDoc::getAttrib(int32_t record, std::string_view name) const {
  Token value;
  if (!record || !findAttrib(record, name, &value)) return {};
  return decodeText(value.left, value.right);
}

std::string MarkupDoc::GetAttrib(std::string_view name) const { return getAttrib(mainPos_, name); }
std::string MarkupDoc::GetChildAttrib(std::string_view name) const { return getAttrib(childPos_, name); }

std::vector<std::string> MarkupDoc::GetAttribNames() const {
  std::vector<std::string> names;
  if (!mainPos_) return names;
  // Read as the attribute lookup reads them: a name, '=' and a quoted value.
  Token token;
  token.next = records_[mainPos_].startLeft + 1;
  std::string candidate;
  bool afterEquals = false;
  bool tagName = true;
  while (findToken(token)) {
    const char c = at(token.left);
    if (!token.quoted && (c == '/' || c == '>' || c == '?')) break;
    if (tagName) {
      tagName = false;
      continue;
    }
    if (token.quoted) {
      if (afterEquals && std::find(names.begin(), names.end(), candidate) == names.end()) names.push_back(candidate);
      candidate.clear();
      afterEquals = false;
    } else if (c == '=') {
      afterEquals = !candidate.empty();
    } else {
      candidate = tokenText(token);
      afterEquals = false;
    }
  }
  return names;
}

std::string MarkupDoc::GetSubDoc() const {
  if (!mainPos_) return {};
  const ElemPos& elem = records_[mainPos_];
  return doc_.substr(static_cast<size_t>(elem.startLeft), static_cast<size_t>(elem.endRight - elem.startLeft + 1));
}

// ---------------------------------------------------------------- editing

// Replaces `length` characters at `offset` and moves every position at or
// after the change point by the change of length (shiftPositions).
void MarkupDoc::replaceText(int32_t offset, int32_t length, const std::string& text, int32_t enclosing,
                            int32_t following) {
  doc_.replace(static_cast<size_t>(offset), static_cast<size_t>(length), text);
  const int32_t delta = static_cast<int32_t>(text.size()) - length;
  if (delta != 0) shiftPositions(offset, delta, enclosing, following);
}

// Only two kinds of element can hold a position at or after the change
// point: the ones around it (`enclosing`, the innermost, and its
// ancestors), and the ones after it (`following`, the first child of
// `enclosing` that lies after the change, with its later siblings, and the
// later siblings of every element around it, each with its subtree). The
// elements before the change are never visited, so that a document built
// element by element at its end, as every list file is written, costs time
// in proportion to its size and not to its square. Record 0 stays: it only
// marks where the root begins or is to be appended.
void MarkupDoc::shiftPositions(int32_t offset, int32_t delta, int32_t enclosing, int32_t following) {
  const auto shift = [&](int32_t record) {
    ElemPos& elem = records_[static_cast<size_t>(record)];
    for (int32_t* position : {&elem.startLeft, &elem.startRight, &elem.endLeft, &elem.endRight})
      if (*position >= offset) *position += delta;
  };
  // Every element of the sibling chain from `first` on, with its subtree.
  std::vector<int32_t> pending;
  const auto shiftChain = [&](int32_t first) {
    if (first) pending.push_back(first);
    while (!pending.empty()) {
      const int32_t record = pending.back();
      pending.pop_back();
      shift(record);
      const ElemPos& elem = records_[static_cast<size_t>(record)];
      if (elem.nextSibling) pending.push_back(elem.nextSibling);
      if (elem.firstChild) pending.push_back(elem.firstChild);
    }
  };
  shiftChain(following);
  for (int32_t around = enclosing; around; around = records_[static_cast<size_t>(around)].parent) {
    shift(around);
    shiftChain(records_[static_cast<size_t>(around)].nextSibling);
  }
}

bool MarkupDoc::setAttrib(int32_t record, std::string_view name, std::string_view value) {
  if (!record) return false;
  const std::string escaped = escapeMarkupAttrib(value);
  Token found;
  if (findAttrib(record, name, &found)) {
    // A '>' inside the quotes ended the start tag early during the parse:
    // the value holds positions of the element, so it cannot be rewritten
    // without breaking the element index.
    if (found.right >= records_[record].startRight) return false;
    replaceText(found.left, found.right - found.left + 1, escaped, record, records_[record].firstChild);
    return true;
  }
  const ElemPos& elem = records_[record];
  const int32_t insertAt = elem.isEmpty() ? elem.startRight - 1 : elem.startRight;
  std::string text = " ";
  text.append(name);
  text += "=\"";
  text += escaped;
  text += '"';
  replaceText(insertAt, 0, text, record, elem.firstChild);
  return true;
}

bool MarkupDoc::SetAttrib(std::string_view name, std::string_view value) {
  return setAttrib(mainPos_, name, value);
}

bool MarkupDoc::SetChildAttrib(std::string_view name, std::string_view value) {
  return setAttrib(childPos_, name, value);
}

bool MarkupDoc::AddElem(std::string_view name, std::string_view value) {
  const int32_t added = addElem(name, value, false);
  if (!added) return false;
  mainPos_ = added;
  childPos_ = 0;
  mainNodeKind_ = 1;
  return true;
}

bool MarkupDoc::AddChildElem(std::string_view name, std::string_view value) {
  const int32_t added = addElem(name, value, true);
  if (!added) return false;
  childPos_ = added;
  return true;
}

bool MarkupDoc::AddChildSubDoc(std::string_view subDoc) {
  if (!mainPos_) return false;
  // Exactly one element, with nothing before or after it, that still fits
  // under the depth limit where it goes.
  MarkupDoc alone;
  if (!alone.SetDoc(subDoc)) return false;
  const int32_t root = alone.records_[0].firstChild;
  if (alone.records_[root].startLeft != 0 || alone.records_[root].endRight != length(alone.doc_) - 1) return false;
  int32_t deepest = 0;
  for (int32_t record = 1; record < alone.freePos_; ++record) deepest = std::max(deepest, alone.depthOf(record));
  if (depthOf(mainPos_) + deepest > kMaxDepth) return false;

  const int32_t added = addElem({}, {}, true, subDoc);
  if (!added) return false;
  childPos_ = added;
  return true;
}

// 1 for the root element, 0 for record 0.
int32_t MarkupDoc::depthOf(int32_t record) const {
  int32_t depth = 0;
  for (; record; record = records_[record].parent) ++depth;
  return depth;
}

// Inserts the new element's line into the text and links its record; returns
// the record, 0 when there is nothing to add to.
int32_t MarkupDoc::addElem(std::string_view name, std::string_view value, bool asChild, std::string_view subDoc) {
  int32_t container, before;
  if (asChild) {
    if (!mainPos_) return 0;
    container = mainPos_;
    before = childPos_;
  } else {
    container = parentPos_;
    before = mainPos_;
    if (!container) {
      if (IsWellFormed()) return 0;
      records_[0].endLeft = length(doc_);
    }
  }

  const bool containerEmpty = container && records_[container].isEmpty();
  int32_t offset;
  if (before) offset = records_[before].endRight + 1;
  else if (containerEmpty) offset = records_[container].startRight;
  else offset = records_[container].endLeft;
  if (!containerEmpty) {
    int32_t next = offset;
    while (next < length(doc_) && isBlank(at(next))) ++next;
    if (next >= length(doc_) || at(next) == '<') offset = next;
  }

  std::string line;
  if (!subDoc.empty()) {
    line = std::string(subDoc) + "\r\n";
  } else if (value.empty()) {
    line = "<" + std::string(name) + "/>\r\n";
  } else {
    line = "<" + std::string(name) + ">" + escapeMarkupText(value) + "</" + std::string(name) + ">\r\n";
  }

  // The text in front of the new line, the text it replaces, and what
  // follows it: an empty container is split into a start and an end tag; a
  // start tag directly followed by its end tag gets a line break first.
  std::string prefix;
  std::string suffix;
  int32_t replaced = 0;
  if (containerEmpty) {
    offset = records_[container].startRight - 1;  // the '/' of "/>"
    replaced = 1;
    prefix = ">\r\n";
    suffix = "</" + tagName(container);
  } else if (container && !before && records_[container].endLeft == records_[container].startRight + 1) {
    prefix = "\r\n";
  }

  const int32_t containerStartRight = container ? records_[container].startRight : 0;
  // Everything after the new element: the siblings that follow the one it
  // comes after (none when it goes last, or into an empty container).
  replaceText(offset, replaced, prefix + line + suffix, container, before ? records_[before].nextSibling : 0);
  if (containerEmpty) {
    records_[container].startRight = containerStartRight - 1;
    records_[container].endLeft = offset + static_cast<int32_t>(prefix.size() + line.size());
  }

  int32_t self;
  if (!subDoc.empty()) {
    // Indexed as the parse would: its start is where the container's
    // content is looked for, just for this one element.
    const int32_t containerEndLeft = records_[container].endLeft;
    records_[container].endLeft = offset + static_cast<int32_t>(prefix.size());
    self = parseElem(container, depthOf(container) + 1);
    records_[container].endLeft = containerEndLeft;
    if (self <= 0) return 0;  // not to be reached: the text parsed alone
  } else {
    self = takeRecord();
    ElemPos& elem = records_[self];
    const int32_t nameLength = static_cast<int32_t>(name.size());
    elem.parent = container;
    elem.startLeft = offset + static_cast<int32_t>(prefix.size());
    if (value.empty()) {
      elem.startRight = elem.startLeft + nameLength + 2;
      elem.endLeft = elem.startRight - 1;
      elem.endRight = elem.startRight;
    } else {
      elem.startRight = elem.startLeft + nameLength + 1;
      elem.endLeft = static_cast<int32_t>(line.size()) - 2 - nameLength - 3 + elem.startLeft;
      elem.endRight = elem.endLeft + nameLength + 2;
    }
  }

  if (before) {
    records_[self].nextSibling = records_[before].nextSibling;
    records_[before].nextSibling = self;
  } else if (int32_t last = records_[container].firstChild) {
    while (records_[last].nextSibling) last = records_[last].nextSibling;
    records_[last].nextSibling = self;
  } else {
    records_[container].firstChild = self;
  }
  return self;
}
