// The XML reader must refuse what is not XML, or the map tests that trust it
// prove nothing.
#include "StrictXml.h"

#include <gtest/gtest.h>

namespace {

TEST(StrictXml, ReadsElementsAttributesAndDecodedText) {
  XmlElement root;
  std::string error;
  ASSERT_TRUE(ParseStrictXml(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c -->\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:x='urn:x' x:a=\"1\">"
      "<g><rect width=\"2\" fill = 'a&amp;b&#x41;&#66;'/><text>&lt;&#233;\xE2\x82\xAC<![CDATA[<&]]></text></g>"
      "<?note here?></svg>\r\n",
      root, error))
      << error;
  EXPECT_EQ(root.name, "svg");
  EXPECT_EQ(root.Attribute("x:a"), "1");
  // Asserted, not expected, because the next lines index the list and must not run on an empty
  // one.
  ASSERT_EQ(root.Descendants("rect").size(), 1u);
  // Covers the three forms of reference in one value: "&amp;" by name, "&#x41;" in hexadecimal for
  // 'A' and "&#66;" in decimal for 'B'.
  EXPECT_EQ(root.Descendants("rect")[0]->Attribute("fill"), "a&bAB");
  EXPECT_EQ(root.Descendants("rect")[0]->Attribute("height"), "");
  ASSERT_EQ(root.Descendants("text").size(), 1u);
  // Joins four sources in order: "&lt;", "&#233;" encoded as C3 A9, the raw bytes E2 82 AC, and
  // the CDATA section's "<&".
  EXPECT_EQ(root.Descendants("text")[0]->text, "<\xC3\xA9\xE2\x82\xAC<&");
}

TEST(StrictXml, RefusesWhatIsNotXml) {
  // The document with a NUL is built with its length, 3 + 1 + 4 = 8, because a plain literal would
  // end at the NUL and test "<a>" again.
  const std::string documents[] = {
      "",
      "text",
      "<a>",
      "<a></b>",
      "<a><b></a></b>",
      "<a/><b/>",
      "<a/>tail",
      "<a x=\"1\" x=\"2\"/>",
      "<a fill-opacity=\"0.75\" stroke=\"red\" fill-opacity=\"0.3\"></a>",
      "<a x=1/>",
      "<a x/>",
      "<a x=\"1\"y=\"2\"/>",
      "<a x=\"<\"/>",
      "<a x=\"1/>",
      "<a>&</a>",
      "<a>&nbsp;</a>",
      "<a>&#0;</a>",
      "<a>&#xD800;</a>",
      "<a>&#x110000;</a>",
      "<a>&#12a;</a>",
      "<a><!-- a -- b --></a>",
      "<a><!-- a ---></a>",
      "<a>]]></a>",
      "<a>\x01</a>",
      std::string("<a>\0</a>", 8),
      "<a>\xC3</a>",
      "<a>\xC0\x80</a>",
      "<a>\xED\xA0\x80</a>",
      "<a>\xEF\xBF\xBE</a>",
      "<!DOCTYPE a><a/>",
      " <?xml version=\"1.0\"?><a/>",
      "<a/><?xml version=\"1.0\"?>",
      "<p:a/>",
      "<a p:x=\"1\"/>",
      "<a xmlns:p=\"urn:p\" xmlns:q=\"urn:p\" p:x=\"1\" q:x=\"2\"/>",
      "<a xmlns:p=\"\"/>",
      "<1a/>",
      "<a><![CDATA[open</a>",
      "<a><!ELEMENT a ANY></a>",
      "<a:/>",
  };
  for (const std::string& document : documents) {
    XmlElement root;
    std::string error;
    EXPECT_FALSE(ParseStrictXml(document, root, error)) << document;
    // A refusal must also say why; this catches a path that returns false without going through
    // Fail.
    EXPECT_FALSE(error.empty()) << document;
  }
}

}  // namespace
