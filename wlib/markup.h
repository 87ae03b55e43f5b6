// MarkupDoc: the XML document with which every XML file of the program is
// read and written. It keeps the whole text of one document together with an
// index of its elements, and a cursor of three positions (parent, main,
// child) to walk, read and edit them. Every edit changes the text in place,
// so the text is always the exact file image.
//
// It is a small, non-validating reader: elements, attributes, text, the five
// named entities, numeric character references and CDATA sections;
// processing instructions, comments and document type declarations are
// stepped over. Elements it adds stand on a line of their own ending with
// CR LF, without indentation. The text is UTF-8: every delimiter is ASCII,
// and no byte of a multibyte character can be taken for one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class MarkupDoc {
 public:
  // Elements nested deeper than this are refused by the parse, so that a
  // hostile or damaged file cannot exhaust the stack.
  static constexpr int kMaxDepth = 256;

  MarkupDoc();
  virtual ~MarkupDoc();
  MarkupDoc(const MarkupDoc&) = default;
  MarkupDoc& operator=(const MarkupDoc&) = default;

  // Replaces the text and rebuilds the element index; true when a root
  // element was parsed. The text stays in the document either way.
  bool SetDoc(std::string_view text = {});
  std::string GetDoc() const { return doc_; }
  bool IsWellFormed() const;
  // The message of the last failed parse.
  const std::string& GetError() const { return error_; }

  void ResetPos();
  // Moves the main position to the next sibling element with that name (any
  // element for an empty name).
  bool FindElem(std::string_view name = {});
  // Moves the child position to the next matching child of the main element.
  bool FindChildElem(std::string_view name = {});
  bool IntoElem();
  bool OutOfElem();

  std::string GetTagName() const;
  std::string GetData() const;
  std::string GetAttrib(std::string_view name) const;
  std::string GetChildAttrib(std::string_view name) const;
  // The names of the main element's attributes (name="value" or
  // name='value'), in the order they stand; a name given twice once.
  std::vector<std::string> GetAttribNames() const;
  // The text of the main element exactly as it stands, from the '<' of its
  // start tag to the '>' of its end tag, everything inside included; empty
  // without a main element. With AddChildSubDoc it carries an element this
  // program doesn't know from one document into another unchanged.
  std::string GetSubDoc() const;
  // Adds or replaces the attribute (value escaped, in double quotes when
  // added). False without an element, and for a value whose quotes hold the
  // '>' that ended the start tag in the parse.
  bool SetAttrib(std::string_view name, std::string_view value);
  bool SetChildAttrib(std::string_view name, std::string_view value);

  // Adds an element after the main position at the parent's level and makes
  // it the main position.
  bool AddElem(std::string_view name, std::string_view value = {});
  // Adds a child of the main element after the child position and makes it
  // the child position.
  bool AddChildElem(std::string_view name, std::string_view value = {});
  // Adds the text of one whole element (as GetSubDoc gives it) as a child of
  // the main element after the child position, unchanged, and makes it the
  // child position; everything inside it can be walked as if parsed. False
  // when the text is not exactly one well-formed element, or would nest
  // deeper than kMaxDepth there.
  bool AddChildSubDoc(std::string_view subDoc);

 private:
  // One element: where its tags lie in the text and how it is linked.
  struct ElemPos {
    int32_t startLeft = 0;   // '<' of the start tag
    int32_t startRight = 0;  // '>' of the start tag
    int32_t endLeft = 0;     // '<' of the end tag; the '/' of an empty element
    int32_t endRight = 0;    // '>' of the end tag; start right for an empty element
    int32_t reserved = 0;
    int32_t parent = 0;
    int32_t firstChild = 0;
    int32_t nextSibling = 0;
    bool isEmpty() const { return startRight == endLeft + 1; }
  };

  // A token of the text: [left, right] inclusive, where the next scan starts,
  // and whether it was quoted.
  struct Token {
    int32_t left = 0;
    int32_t right = -1;
    int32_t next = 0;
    bool quoted = false;
  };

  char at(int32_t offset) const;
  bool findToken(Token& token) const;
  bool tokenMatches(const Token& token, std::string_view name) const;
  std::string_view tokenText(const Token& token) const;
  int32_t findChar(char c, int32_t from) const;
  int32_t findText(std::string_view text, int32_t from) const;

  int32_t takeRecord();
  int32_t parseElem(int32_t parent, int depth);
  int32_t parseError(int32_t record, const std::string& message);
  bool skipNode(Token& token) const;

  std::string tagName(int32_t record) const;
  bool tagMatches(int32_t record, std::string_view name) const;
  int32_t findSibling(int32_t candidate, std::string_view name) const;
  bool findAttrib(int32_t record, std::string_view name, Token* value) const;
  std::string getAttrib(int32_t record, std::string_view name) const;
  bool setAttrib(int32_t record, std::string_view name, std::string_view value);
  std::string decodeText(int32_t left, int32_t right) const;
  // `subDoc`: the whole element's text, given instead of name and value.
  int32_t addElem(std::string_view name, std::string_view value, bool asChild, std::string_view subDoc = {});
  int32_t depthOf(int32_t record) const;
  // `enclosing`: the innermost element around the change (0: none);
  // `following`: its first child after the change (0: none).
  void replaceText(int32_t offset, int32_t length, const std::string& text, int32_t enclosing, int32_t following);
  void shiftPositions(int32_t offset, int32_t delta, int32_t enclosing, int32_t following);

  std::string doc_;
  std::string error_;
  std::vector<ElemPos> records_;
  int32_t parentPos_ = 0;
  int32_t mainPos_ = 0;
  int32_t childPos_ = 0;
  int32_t freePos_ = 1;
  int32_t mainNodeKind_ = 0;
};

// The image of an XML file of the program: the line <?xml version="1.0"?>,
// the document text and a line break, with every LF written as CR LF the
// way a text-mode file stream writes it (so lines the document ends with
// CR LF become CR CR LF). Readers take any run of CR and LF as one break.
std::string markupFileImage(std::string_view documentText);
// The document text of a file image: the CR that the image puts before each
// LF taken out again (LF alone stays), so that text read from a file and
// written back is the same bytes.
std::string markupTextOfFileImage(std::string_view image);

// Text escaped for element content (& < >) and for attribute values
// (& < > ' "); line breaks in either as &#13; and &#10;, and every byte that
// is not part of a well-formed UTF-8 character as a reference that the
// reader turns back into that byte, so the text written is always valid
// UTF-8 and reads back as it was.
std::string escapeMarkupText(std::string_view text);
std::string escapeMarkupAttrib(std::string_view text);
