/*
 * Creates, finds, changes and deletes the objects placed on a book's sheets. Each object sits in
 * the vector of one sheet, but its id is looked up across the whole book, so callers need not know
 * the sheet. Lookups by id go through ownerOf, which throws BookError for an unknown id. Changes
 * are stored before notify and the event callbacks run.
 */
#include <algorithm>
#include <cctype>

#include "sheet/Book.h"

namespace sheet {
namespace {

// Ignores case byte by byte; the size test must come first, as std::equal takes its length from
// `a` alone.
bool sameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Zero width or height passes. NaN fails the comparisons and is refused.
void checkPosition(const ObjectPosition& p) {
  bool valid = p.x1 >= 0 && p.y1 >= 0 && p.x2 >= p.x1 && p.y2 >= p.y1 && p.x2 <= kLastColumn && p.y2 <= kLastRow;
  if (!valid) throw BookError("Invalid object position");
}

const char* kindName(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::CheckBox: return "Check Box";
    case ObjectKind::DropDown: return "Drop Down";
    case ObjectKind::Button: return "Button";
    default: return "Picture";
  }
}

}  // namespace

int Book::objCreate(ObjectKind kind, const ObjectPosition& position) {
  checkPosition(position);
  // One above the highest id in the book: ids 1 and 4 give 5. Deleting the highest lets its id be
  // used again.
  int id = 1;
  for (const Sheet& sheet : sheets_)
    for (const SheetObject& o : sheet.objects) id = std::max(id, o.id + 1);
  SheetObject object;
  object.id = id;
  object.kind = kind;
  object.name = std::string(kindName(kind)) + " " + std::to_string(id);
  object.position = position;
  activeSheet().objects.push_back(std::move(object));
  notify();
  return id;
}

int Book::objCreatePicture(const ObjectPosition& position, const std::string& png) {
  int id = objCreate(ObjectKind::Picture, position);
  object(id).picture = png;
  return id;
}

SheetObject& Book::object(int id) { return *ownerOf(id).object(id); }

const SheetObject& Book::object(int id) const { return const_cast<Book*>(this)->object(id); }

Sheet& Book::ownerOf(int id) {
  for (Sheet& sheet : sheets_)
    if (sheet.object(id)) return sheet;
  throw BookError("Invalid object id " + std::to_string(id));
}

// The first match in sheet order wins. 0 means none, which is free because objCreate numbers from
// 1.
int Book::objNameToID(const std::string& name) const {
  for (const Sheet& sheet : sheets_)
    for (const SheetObject& o : sheet.objects)
      if (sameName(o.name, name)) return o.id;
  return 0;
}

void Book::objSetPos(int id, const ObjectPosition& position) {
  checkPosition(position);
  object(id).position = position;
  notify();
}

TwipsRect Book::objPosToTwips(int id) const { return positionTwips(ownerOf(id), object(id).position); }

// Selects on the sheet that holds the object, which need not be the active one.
void Book::objSetSelection(int id) { ownerOf(id).selectedObject = id; }

void Book::objDelete(int id) {
  Sheet& sheet = ownerOf(id);
  std::erase_if(sheet.objects, [id](const SheetObject& o) { return o.id == id; });
  // Without this the sheet would go on pointing at a deleted id.
  if (sheet.selectedObject == id) sheet.selectedObject = 0;
  notify();
}

void Book::setObjValue(int id, int value) {
  SheetObject& o = object(id);
  auto entries = static_cast<int>(itemsOf(o).size());
  // A drop down with 3 entries takes -1 to 2; buttons and pictures take no value.
  bool valid = o.kind == ObjectKind::CheckBox   ? value == 0 || value == 1
               : o.kind == ObjectKind::DropDown ? value >= -1 && value < entries
                                                : false;
  if (!valid) throw BookError("Invalid object value");
  // Setting the same value again raises neither notify nor the event.
  if (o.value == value) return;
  o.value = value;
  notify();
  if (events_.objValueChanged) events_.objValueChanged(o.name, id);
}

void Book::clickObject(int id) {
  const SheetObject& o = object(id);
  if (events_.objClick) events_.objClick(o.name, id);
}

}  // namespace sheet
