#include "base/MessageCatalogue.h"
#include "app/BuildCatalogues.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace tilewick {
namespace {

using Messages = std::vector<std::pair<std::string, std::string>>;

// A .mo file as msgfmt lays it out: header, the two tables of (length, offset), the strings.
std::string moFile(const Messages& messages, bool bigEndian = false,
                   std::uint32_t revision = 0) {
  std::string file;
  const auto word = [&](std::uint32_t value) {
    for (int index = 0; index < 4; ++index) {
      const int shift = bigEndian ? 24 - 8 * index : 8 * index;
      file.push_back(static_cast<char>((value >> shift) & 0xff));
    }
  };
  const auto count = static_cast<std::uint32_t>(messages.size());
  const std::uint32_t sources = 28;
  const std::uint32_t translations = sources + 8 * count;
  std::uint32_t next = translations + 8 * count;
  word(0x950412de);
  word(revision);
  word(count);
  word(sources);
  word(translations);
  word(0);
  word(next);
  std::string strings;
  for (bool translated : {false, true}) {
    for (const auto& [source, translation] : messages) {
      const std::string& text = translated ? translation : source;
      word(static_cast<std::uint32_t>(text.size()));
      word(next);
      strings += text + '\0';
      next += static_cast<std::uint32_t>(text.size() + 1);
    }
  }
  return file + strings;
}

const Messages kMessages{
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"好", "OK"},
    {"menu\x04打开", "Open"},
    {std::string("一个文件\0多个文件", 25), std::string("a file\0files", 12)},
};

TEST(MessageCatalogueTest, ReadsEitherByteOrderAndKeepsPlainMessagesOnly) {
  for (bool bigEndian : {false, true}) {
    const auto catalogue = MessageCatalogue::parse(moFile(kMessages, bigEndian));
    ASSERT_TRUE(catalogue) << "big endian: " << bigEndian;
    EXPECT_EQ(catalogue->translate("好"), "OK");
    EXPECT_EQ(catalogue->translate("取消"), "取消") << "untranslated texts stay";
    EXPECT_EQ(catalogue->translate(""), "") << "the header is no message";
    EXPECT_EQ(catalogue->translations().size(), 1u) << "no context, no plural forms";
  }
  const auto english = MessageCatalogue::parse(buildCatalogueBytes("en"));
  ASSERT_TRUE(english) << "msgfmt's own output";
  EXPECT_EQ(english->translate("退出 Tilewick"), "Quit Tilewick");
}

TEST(MessageCatalogueTest, RefusesWhatIsNoCatalogue) {
  const std::string good = moFile(kMessages);
  const auto withWord = [&](std::size_t offset, std::uint32_t value) {
    std::string file = good;
    for (int index = 0; index < 4; ++index) {
      file[offset + index] = static_cast<char>(value >> (8 * index));
    }
    return file;
  };
  const std::vector<std::pair<const char*, std::string>> cases{
      {"empty", ""},
      {"shorter than its header", good.substr(0, 27)},
      {"another magic number", withWord(0, 0x12345678)},
      {"a later major revision", moFile(kMessages, false, 2u << 16)},
      {"more messages than tables", withWord(8, 1000)},
      {"a table beyond the end", withWord(12, 0xfffffff0)},
      {"a string beyond the end",
       withWord(28 + 8 + 4, static_cast<std::uint32_t>(good.size() - 1))},
      {"cut before its strings end", good.substr(0, good.size() - 8)},
  };
  for (const auto& [what, bytes] : cases) {
    EXPECT_FALSE(MessageCatalogue::parse(bytes)) << what;
  }
  EXPECT_TRUE(MessageCatalogue::parse(moFile(kMessages, false, 1u << 16))) << "revision 1";
}

TEST(MessageCatalogueTest, PlaceholdersTakeTheValuesInTheLanguagesOrder) {
  struct Case {
    const char* text;
    std::string expected;
  };
  const std::vector<Case> cases{
      {"正在连接 {1} (room:{2})…", "正在连接 host (room:Lobby)…"},
      {"{2} then {1}", "Lobby then host"},
      {"{1}{1}", "hosthost"},
      {"no values", "no values"},
      {"{3} {0} {} {12} {x} { {1", "{3} {0} {} {12} {x} { {1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fillPlaceholders(c.text, {"host", "Lobby"}), c.expected) << c.text;
  }
  EXPECT_EQ(fillPlaceholders("{1}: {2}", {"{2}", "x"}), "{2}: x") << "values are not filled again";
}

TEST(MessageCatalogueTest, TrReadsTheCatalogueInUse) {
  EXPECT_EQ(tr("当前地址：{1}", {"https://a.test"}), "当前地址：https://a.test");
  {
    CatalogueInUse english("en");
    EXPECT_EQ(tr("当前地址：{1}", {"https://a.test"}), "Current address: https://a.test");
    EXPECT_EQ(tr("Show the version and exit"), "Show the version and exit");
  }
  EXPECT_EQ(tr("好"), "好") << "the source texts once it is gone";
}

}  // namespace
}  // namespace tilewick
