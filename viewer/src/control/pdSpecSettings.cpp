/*
 * Copies display settings from a dataset into the object's fields and writes them back on request.
 * The copy must be taken first, or the fields' initial values are written.
 */
#include "pdSpecSettings.h"

#include "Access.h"
#include "viewer/Helpers.h"

namespace viewer {

void pdSpecSettings::bindToSpectrum(ISpectrumDataset* sp) {
  if (!sp) return;
  auto properties = getObject(sp, &ISpectrumDataset::get_Properties);
  // Without a "Color" entry the field keeps the value it already had.
  SpecColor = GetPropertyOr(properties.get(), "Color", com::Variant(SpecColor)).toLong();
  SpecVisible = flag(get(sp, &ISpectrumDataset::get_Visible));
  // Held inverted: a temporary dataset gives false here, and restoreToSpectrum turns it back.
  SpecNotTemp = !flag(get(sp, &ISpectrumDataset::get_IsTemp));
  SpecXShift = get(sp, &ISpectrumDataset::get_XShift);
  SpecYOffset = get(sp, &ISpectrumDataset::get_YOffset);
  SpecYScale = get(sp, &ISpectrumDataset::get_YScale);
}

void pdSpecSettings::restoreToSpectrum(ISpectrumDataset* sp) {
  if (!sp) return;
  SetProperty(getObject(sp, &ISpectrumDataset::get_Properties).get(), com::Variant("Color"), com::Variant(SpecColor));
  COM_CHECK(sp->put_Visible(SpecVisible ? VARIANT_TRUE : VARIANT_FALSE));
  COM_CHECK(sp->put_IsTemp(SpecNotTemp ? VARIANT_FALSE : VARIANT_TRUE));
  COM_CHECK(sp->put_XShift(SpecXShift));
  COM_CHECK(sp->put_YOffset(SpecYOffset));
  COM_CHECK(sp->put_YScale(SpecYScale));
}

}  // namespace viewer
