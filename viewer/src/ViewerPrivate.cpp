/*
 * Builds an annotation and its text binding, and links each to the other. The linking comes first
 * and its failures reach the caller. The place, caption and look are then filled in one by one,
 * each under its own skipFailure, so that one failed put does not keep the later ones from
 * running.
 */
#include "ViewerPrivate.h"

#include "Access.h"
#include "GtextObject.h"
#include "OverlaySeries.h"
#include "vb/Conversions.h"
#include "viewer/Helpers.h"

namespace viewer {

com::ComPtr<IAnnotation> CreateAnnotation(ISpectrumDataset* spec, const VARIANT& parent, SHORT parenttype,
                                          const std::shared_ptr<chart::Chart>& chart, const AnnotationPlace& place,
                                          _ViewCtl* viewer, const com::Variant& caption, const com::Variant& evtrack) {
  auto annotation = com::createObject<IAnnotation>("Spectrel.Annotation");
  auto text = com::make<GtextObject>();
  text->setViewer(viewer);
  text->follow(chart);
  COM_CHECK(annotation->put_ObjectRef(static_cast<_Gtext*>(text.get())));
  text->setParentAnnot(annotation.get());
  text->setParenttype(parenttype);
  text->setParent(parent);
  // Only parents of a kind above 1 are searched for an "AtomID"; when the parent has no such
  // entry, the binding gets no atom id here.
  if (parenttype > 1)
    skipFailure([&] {
      const com::Variant properties =
          com::getProperty(com::ComPtr<IUnknown>(objectIn(&parent)).query<IDispatch>().get(), "Properties");
      auto list = com::ComPtr<IUnknown>(objectIn(&properties)).query<IPropertyList>();
      com::Variant atomId;
      if (TryGetProperty(list.get(), "AtomID", atomId)) {
        text->setAtomid(atomId.changedTo(VT_BSTR).toString());
        text->setEvtrack(false);
      }
    });
  // A null dataset is not passed on, so it cannot clear what the binding already holds.
  if (spec) text->setSpec(spec);
  skipFailure([&] { COM_CHECK(annotation->put_BeCoord(place.beCoord)); });
  // Both Y values go through CLng to whole numbers, while the energy and the X offset are passed
  // as they are.
  skipFailure([&] { COM_CHECK(annotation->put_YCoord(vb::CLng(place.yCoord))); });
  skipFailure([&] { COM_CHECK(annotation->put_XOffset(place.xOffset)); });
  skipFailure([&] { COM_CHECK(annotation->put_YOffset(vb::CLng(place.yOffset))); });
  // This call has the last word on tracking: a missing argument gives false, whatever the atom
  // lookup did.
  skipFailure([&] { text->setEvtrack(!evtrack.isMissing() && evtrack.toBool()); });
  // A missing caption becomes the empty text.
  skipFailure(
      [&] { COM_CHECK(annotation->put_Caption(com::Bstr(caption.isMissing() ? std::string() : caption.toString()))); });
  skipFailure([&] { COM_CHECK(annotation->put_FontName(com::Bstr("Arial"))); });
  skipFailure([&] { COM_CHECK(annotation->put_FontSize(8)); });
  skipFailure([&] { COM_CHECK(annotation->put_Alignment(2)); });
  skipFailure([&] { COM_CHECK(annotation->put_Color(0)); });
  skipFailure([&] { COM_CHECK(annotation->put_Angle(0)); });
  skipFailure([&] { COM_CHECK(annotation->put_Attribute(0)); });
  skipFailure([&] { COM_CHECK(annotation->put_Visible(VARIANT_TRUE)); });
  return annotation;
}

}  // namespace viewer
