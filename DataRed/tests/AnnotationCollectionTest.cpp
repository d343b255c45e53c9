#include <gtest/gtest.h>

#include "AnnotationCollectionImpl.h"
#include "SpectrelModule.h"

namespace {

std::string takeErrorText() {
  auto info = com::takeErrorInfo();
  return info ? info->description : std::string();
}

// A collection whose owner is none of a dataset, a peak or a document.
TEST(AnnotationCollection, RefusesAnOwnerOfAnotherKind) {
  auto stranger = com::createObject<IAnnotation>("Spectrel.Annotation");
  auto list = spectrel::createOwnedChild<TAnnotationCollectionImpl>(stranger.get(), 0);
  auto a = com::createObject<IAnnotation>("Spectrel.Annotation");

  EXPECT_EQ(list->Add(a.get()), E_FAIL);
  EXPECT_EQ(takeErrorText(), "Annotation Collection Add: parent type confused");
  EXPECT_EQ(list->Remove(a.get()), E_FAIL);
  EXPECT_EQ(takeErrorText(), "Annotation Collection Remove(): parent type confused");
  LONG count = -1;
  ASSERT_EQ(list->get_Count(&count), S_OK);
  EXPECT_EQ(count, 0);
  spectrel::releaseOwnedChild(list);
}

}  // namespace
