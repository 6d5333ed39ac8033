// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include "treemap/TreemapText.h"

// Pins the exact text of names and sizes: XmlText escapes the XML markup characters and puts
// U+FFFD where a byte is not valid UTF-8 or XML cannot hold the character, and the size and
// caption functions round and group their figures.
TEST(TreemapTextTest, NamesAreShownAsTheWindowShowsThemAndEscapedForXml)
{
    // Each rejected byte gets its own EF BF BD, so the surrogate's three bytes become three
    // replacements.
    const struct {
        const char* bytes;
        const char* xml;
    } cases[] = {
        {"plain", "plain"},
        {"a & <b> \"c\" 'd'", "a &amp; &lt;b&gt; &quot;c&quot; &apos;d&apos;"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"bad\xFFname", "bad\xEF\xBF\xBDname"},
        {"cut\xE2\x82", "cut\xEF\xBF\xBD\xEF\xBF\xBD"},    // a sequence cut short
        {"over\xC0\xAF", "over\xEF\xBF\xBD\xEF\xBF\xBD"},  // an overlong "/"
        {"surrogate\xED\xA0\x80", "surrogate\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"tab\tbell\x07", "tab\tbell\xEF\xBF\xBD"},  // XML cannot hold U+0007
        {"\xF0\x9F\x93\x81 folder", "\xF0\x9F\x93\x81 folder"},
    };
    for (const auto& c : cases) EXPECT_EQ(XmlText(c.bytes), c.xml) << c.bytes;
}

TEST(TreemapTextTest, SizesAndCaptions)
{
    EXPECT_EQ(ShortSize(0), "0 bytes");
    EXPECT_EQ(ShortSize(1023), "1023 bytes");
    EXPECT_EQ(ShortSize(1024), "1.0 KB");
    EXPECT_EQ(ShortSize(3250586), "3.1 MB");
    // 1048575 / 1024 is 1023.999, which would round up to 1024.0, so the next unit is taken.
    EXPECT_EQ(ShortSize(1048575), "1.0 MB");  // not "1024.0 KB"
    EXPECT_EQ(MoreCaption(1204, 3250586), "1,204 more: 3.1 MB");
    EXPECT_EQ(FilesCaption(412, "Downloads"), "412 files in Downloads");
    EXPECT_EQ(FilesCaption(1, "x"), "1 file in x");
}
