/*
 * Checks that calls by name through IDispatch reach the wrapped dao::Field, whatever the case of
 * the name.
 */
#include <gtest/gtest.h>

#include "FieldObject.h"

namespace daoauto {
namespace {

TEST(FieldObjectTest, AnswersLateBoundCallsByDaoNames) {
  auto field = std::make_shared<dao::Field>("Energy", dao::dbDouble);
  com::ComPtr<FieldObject> object = com::make<FieldObject>(field);
  IDispatch* late = object.get();

  EXPECT_EQ(com::getProperty(late, "Name").toString(), "Energy");
  EXPECT_EQ(com::getProperty(late, "type").toLong(), dao::dbDouble);
  com::putProperty(late, "Required", com::Variant(true));
  com::putProperty(late, "Name", com::Variant("BindingEnergy"));
  // Read from the model itself, to show that the puts did not stop at the wrapper.
  EXPECT_TRUE(field->Required());
  EXPECT_EQ(field->Name(), "BindingEnergy");
}

}  // namespace
}  // namespace daoauto
