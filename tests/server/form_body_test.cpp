/*
 * Pins down how FormBody::Parse decodes URL-encoded fields, and that one malformed or repeated
 * name makes it refuse the whole body.
 */
#include "server/form_body.h"

#include <gtest/gtest.h>

namespace gmserver {
namespace {

TEST(FormBodyTest, DecodesEscapesAndPlus) {
    // "&d" has no equals sign and reads as empty, like "c=", while the empty pair in "&&" is no
    // error.
    auto form = FormBody::Parse("a=1&b=x%20y+z%26&c=&d&&e=%E2%82%AC");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->Get("a"), "1");
    EXPECT_EQ(form->Get("b"), "x y z&");
    EXPECT_EQ(form->Get("c"), "");
    EXPECT_EQ(form->Get("d"), "");
    EXPECT_EQ(form->Get("e"), "\xE2\x82\xAC");
    EXPECT_FALSE(form->Get("f"));
}

TEST(FormBodyTest, RefusesAmbiguousOrBrokenBodies) {
    for (const char* body : {"a=1&a=2", "a=%G1", "a=%2", "a=%", "=1", "%3D=1&%3D=2"}) {
        EXPECT_FALSE(FormBody::Parse(body)) << body;
    }
}

}  // namespace
}  // namespace gmserver
