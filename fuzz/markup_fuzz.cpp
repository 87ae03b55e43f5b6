// The XML reader on any bytes, as a list or settings file may hold them
// after damage or by hand: parsed, then walked and read through as the
// program's list files walk theirs, and one element copied into another
// document as unknown elements are carried over.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "wlib/markup.h"

namespace {

void readEveryElement(MarkupDoc& doc) {
  while (doc.FindElem()) {
    doc.GetTagName();
    doc.GetData();
    for (const std::string& name : doc.GetAttribNames()) doc.GetAttrib(name);
    while (doc.FindChildElem()) doc.GetChildAttrib("name");
    if (doc.IntoElem()) {
      readEveryElement(doc);
      doc.OutOfElem();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MarkupDoc doc;
  if (!doc.SetDoc(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
  readEveryElement(doc);

  doc.ResetPos();
  if (!doc.FindElem()) return 0;
  const std::string element = doc.GetSubDoc();
  doc.SetAttrib("name", "a \"quoted\" <value> & 'more'");
  doc.AddChildElem("Added", "text & <more>");
  MarkupDoc copy;
  copy.SetDoc("<Root/>");
  copy.FindElem();
  copy.AddChildSubDoc(element);
  copy.SetDoc(copy.GetDoc());
  readEveryElement(copy);
  return 0;
}
