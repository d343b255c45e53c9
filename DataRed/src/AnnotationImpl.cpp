/*
 * Stores the properties of a text label and gives them back as they were set, with no range checks
 * in the setters. The constructor draws the label's number from a serial counter. The parent is
 * not stored as a property but asked of the current owner on each call, and the tag goes through
 * putTag.
 */
#include "AnnotationImpl.h"

#include "Accessors.h"
#include "SerialNumbers.h"

namespace {

// Constructing this object at namespace scope registers the class during static initialisation,
// before any annotation is asked for by its class id.
spectrel::ClassRegistration<TAnnotationImpl> registration(CLSID_Annotation, spectrel::ClassKind::Owned);

}  // namespace

// The number is only a starting value: setID replaces it without checking that the new one is
// unique.
TAnnotationImpl::TAnnotationImpl() : m_ID(spectrel::nextSerial(spectrel::SerialKind::Annotation)) {}

double TAnnotationImpl::beCoord() { return m_BeCoord; }
void TAnnotationImpl::setBeCoord(double newVal) { m_BeCoord = newVal; }
com::Bstr TAnnotationImpl::caption() { return m_Caption; }
void TAnnotationImpl::setCaption(std::string_view newVal) { m_Caption = newVal; }
com::Bstr TAnnotationImpl::fontName() { return m_FontName; }
void TAnnotationImpl::setFontName(std::string_view newVal) { m_FontName = newVal; }
LONG TAnnotationImpl::fontSize() { return m_FontSize; }
void TAnnotationImpl::setFontSize(LONG newVal) { m_FontSize = newVal; }
com::Bstr TAnnotationImpl::name() { return m_Name; }
void TAnnotationImpl::setName(std::string_view newVal) { m_Name = newVal; }

// A label without an owner gives an empty pointer and no error. An owner that does not answer
// IDispatch makes the call fail with the code from QueryInterface.
com::ComPtr<IDispatch> TAnnotationImpl::parent() {
  com::ComPtr<IDispatch> parent;
  if (!m_Owner) return parent;
  if (HRESULT hr = m_Owner->QueryInterface(parent.out()); FAILED(hr)) com::fail(hr);
  return parent;
}

LONG TAnnotationImpl::parentObjectType() { return m_ParentObjectType; }
// A plain number from the client; it is not derived from the owner and does not follow a change of
// owner.
void TAnnotationImpl::setParentObjectType(LONG newVal) { m_ParentObjectType = newVal; }
// Reading and writing both fail with E_NOTIMPL whatever is passed; the argument is not looked at.
LONG TAnnotationImpl::readRS(IUnknown*) { com::fail(E_NOTIMPL); }
LONG TAnnotationImpl::writeRS(IUnknown*) { com::fail(E_NOTIMPL); }
com::Variant TAnnotationImpl::tag() { return m_Tag; }
// If the value cannot be copied, the call fails and the old tag stays.
void TAnnotationImpl::setTag(const VARIANT& newVal) { spectrel::putTag(m_Tag, newVal); }
LONG TAnnotationImpl::yCoord() { return m_YCoord; }
void TAnnotationImpl::setYCoord(LONG newVal) { m_YCoord = newVal; }
com::ComPtr<IDispatch> TAnnotationImpl::objectRef() { return m_ObjectRef; }
void TAnnotationImpl::setObjectRef(IDispatch* newVal) { m_ObjectRef = newVal; }
LONG TAnnotationImpl::id() { return m_ID; }
void TAnnotationImpl::setID(LONG newVal) { m_ID = newVal; }
VARIANT_BOOL TAnnotationImpl::visible() { return m_Visible; }
void TAnnotationImpl::setVisible(VARIANT_BOOL newVal) { m_Visible = newVal; }
LONG TAnnotationImpl::angle() { return m_Angle; }
void TAnnotationImpl::setAngle(LONG newVal) { m_Angle = newVal; }
LONG TAnnotationImpl::attribute() { return m_Attribute; }
void TAnnotationImpl::setAttribute(LONG newVal) { m_Attribute = newVal; }
LONG TAnnotationImpl::color() { return m_Color; }
void TAnnotationImpl::setColor(LONG newVal) { m_Color = newVal; }
LONG TAnnotationImpl::alignment() { return m_Alignment; }
void TAnnotationImpl::setAlignment(LONG newVal) { m_Alignment = newVal; }
double TAnnotationImpl::xOffset() { return m_XOffset; }
void TAnnotationImpl::setXOffset(double newVal) { m_XOffset = newVal; }
LONG TAnnotationImpl::yOffset() { return m_YOffset; }
void TAnnotationImpl::setYOffset(LONG newVal) { m_YOffset = newVal; }
