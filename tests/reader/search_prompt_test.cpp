// / n N in the reader: the prompt, the message found shown as the title
// list would show it (its match scrolled into view and highlighted), the
// search through later subs and once round the file, the notices.
#include "reader/search_prompt.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/keyboard.hpp"
#include "reader/commands.hpp"
#include "reader/message_file.hpp"
#include "reader/reader_state.hpp"
#include "support/reader_fixture.hpp"
#include "wnlib/wnlib.hpp"

using namespace testing_pc;
namespace kb = pc::keyboard;

namespace {

// Message 2 holds 60 lines: text line k lands on window row k + 1.
std::string packet() {
  std::string d =
      "sub Main Board\n"
      "title: Welcome\nfrom: The Sysop\ndate: 12/31/91 09:00\n|Hello caller\nend\n"
      "title: Boats\nfrom: Old Salt\ndate: d\n";
  for (int i = 1; i <= 60; ++i) {
    d += i == 30 ? "|line 30 has kelp in it\n" : "|line " + std::to_string(i) + "\n";
  }
  d += "end\n"
       "sub Second\n"
       "title: Caf\\x82 menu\nfrom: Chef\ndate: d\n|Soup\nend\n"
       "title: Colours\nfrom: Old Salt\ndate: d\n|The sea\\c3wee\\c4d grows here\nend\n"
       "sub Third\n"
       "title: Last\nfrom: Marge\ndate: d\n|bye, and hel\\mlo\nend\n";
  return d;
}

constexpr std::uint8_t kHighlight = 0x70;  // white on black, swapped

class SearchPromptTest : public ReaderTest {
 protected:
  // The message loop over the packet with the keys scripted so far; what
  // each look recorded.
  void run() {
    write_file("tidepost.msg", messages(packet()));
    auto f = pc::File::open("tidepost.msg", pc::File::Mode::Read);
    ASSERT_TRUE(f);
    read_message_file(*f, "MAIL.rsp", "");
    EXPECT_TRUE(script().exhausted()) << "keys left over";
    script().clear();
  }
  // At the reader's wait: the header's title line.
  void look() {
    script().then([this] { seen.push_back(header_title()); });
  }
  void search(std::string_view text) {
    script().key(kb::kSlash).text(text).key(kb::kEnter);
  }
  // A notice on the screen then: its text, and the key that closes it.
  void notice() {
    script().then([this] { seen.push_back("notice:" + trimmed_text(1, 12, 78)); }).key(kb::kSpace);
  }
  static const wn_tile* pane() { return wn_table[wn_active]->tiles[0]; }

  std::vector<std::string> seen;
};

TEST_F(SearchPromptTest, TheRulesOfWhatIsFound) {
  struct Case {
    const char* what;
    std::vector<std::uint16_t> keys;  // typed in the box
    std::string shown;                // the message then, or the notice
  } cases[] = {
      {"a title, case aside", {'B', 'O', 'A', 'T'}, "2/2: Boats"},
      {"a sender", {'c', 'h', 'e', 'f'}, "1/2: Caf\x82 menu"},
      {"a body", {'K', 'e', 'L', 'p'}, "2/2: Boats"},
      {"a colour code inside the word, in a later sub", {'s', 'e', 'a', 'w', 'e', 'e', 'd'},
       "2/2: Colours"},
      {"CP437 letters, upper for lower", {'C', 'A', 'F', 0x90}, "1/2: Caf\x82 menu"},
      {"the date line is no text", {'1', '2', '/', '3', '1'}, "notice:NOT FOUND: 12/31"},
      {"a centring mark inside the word", {'h', 'e', 'l', 'l', 'o'}, "1/1: Last"},
  };
  for (const Case& c : cases) {
    seen.clear();
    script().key(kb::kSlash);
    for (std::uint16_t k : c.keys) {
      script().key(k < 0x80 ? kb::code_for_ascii(static_cast<std::uint8_t>(k)) : k);
    }
    script().key(kb::kEnter);
    if (c.shown.starts_with("notice:")) notice();
    look();
    script().key(kb::kEsc);
    run();
    ASSERT_FALSE(seen.empty()) << c.what;
    EXPECT_EQ(seen.front(), c.shown) << c.what;
  }
}

TEST_F(SearchPromptTest, TheMatchIsScrolledIntoViewAndHighlighted) {
  int view_row = 0;
  std::string cells;
  std::vector<std::uint8_t> attrs;
  search("KELP");
  script().then([&] {
    view_row = pane()->viewrow;
    const wn_tile* t = pane();
    for (int col = 1; col <= 30; ++col) {
      const vs_cell c = t->cells[wn_cellindex(col, 31, t->vscols)];
      cells += static_cast<char>(c.ch);
      attrs.push_back(c.attr);
    }
  });
  script().key(kb::kEsc);
  run();
  EXPECT_EQ(view_row, 31) << "line 30 at the top of the view";
  EXPECT_EQ(cells.substr(0, 22), "line 30 has kelp in it");
  for (int col = 1; col <= 30; ++col) {
    const bool in_match = col >= 13 && col <= 16;
    EXPECT_EQ(attrs[static_cast<std::size_t>(col - 1)] == kHighlight, in_match) << "column " << col;
  }
}

TEST_F(SearchPromptTest, AMatchNearTheEndIsInViewAsFarAsTheViewGoes) {
  int view_row = 0, rows = 0;
  search("line 58");
  script().then([&] {
    view_row = pane()->viewrow;
    rows = pane()->vsrows;
  });
  script().key(kb::kEsc);
  run();
  EXPECT_EQ(view_row, rows - 15) << "the last rows of the window";
  EXPECT_LE(view_row, 59);
  EXPECT_GE(view_row + 15, 59);
}

TEST_F(SearchPromptTest, ATitleOrSenderMatchIsHighlightedInTheHeaderBox) {
  std::vector<bool> title, sender;
  search("OAT");
  script().then([&] {
    for (int col = 2; col < 16; ++col) title.push_back(attr_at(col, 2) == 0x30);
  });
  search("salt");  // the next message from Old Salt
  script().then([&] {
    for (int col = 9; col < 17; ++col) sender.push_back(attr_at(col, 3) == 0x40);
  });
  script().key(kb::kEsc);
  run();
  // "2/2: Boats" from column 2: "oat" at columns 8-10; cyan on black swapped.
  EXPECT_EQ(title, (std::vector<bool>{false, false, false, false, false, false, true, true, true,
                                      false, false, false, false, false}));
  // "Old Salt" from column 9: "Salt" at 13-16; red on black swapped.
  EXPECT_EQ(sender, (std::vector<bool>{false, false, false, false, true, true, true, true}));
}

TEST_F(SearchPromptTest, NotFoundLeavesTheReaderWhereItWas) {
  std::string before, after;
  script().then([&] { before = screen_bytes(); });
  search("zebra");
  notice();
  script().then([&] { after = screen_bytes(); });
  look();
  script().key(kb::kEnter);  // the next message is still the second
  look();
  script().key(kb::kEsc);
  run();
  EXPECT_EQ(seen, (std::vector<std::string>{"notice:NOT FOUND: zebra", "1/2: Welcome", "2/2: Boats"}));
  EXPECT_EQ(after, before) << "the screen as it was";
}

TEST_F(SearchPromptTest, OnceRoundTheFileWithANotice) {
  script().key(kb::kSpace).key(kb::kSpace);  // to the third sub, the last message
  look();
  search("bye");  // only in the last message: found there after going round
  notice();
  look();
  search("HELLO CALLER");
  notice();
  look();
  script().key(kb::kEsc);
  run();
  EXPECT_EQ(seen, (std::vector<std::string>{"1/1: Last", "notice:SEARCH WENT ON FROM THE FIRST MESSAGE",
                                            "1/1: Last", "notice:SEARCH WENT ON FROM THE FIRST MESSAGE",
                                            "1/2: Welcome"}));
}

TEST_F(SearchPromptTest, TheMessageFoundIsInItsSubAsTheListsSeeIt) {
  search("seaweed");
  script().key(kb::kF3);  // back one: the first of the sub Second
  look();
  script().key(kb::kF2);  // the sub's title list from its first message
  script().then([&] { seen.push_back(text_at(2, 10, 19)); }).key(kb::kEsc);
  script().key(kb::kEsc);
  run();
  EXPECT_EQ(seen, (std::vector<std::string>{"1/2: Caf\x82 menu", "*  1/  2: Caf\x82 menu"}));
}

TEST_F(SearchPromptTest, NAgainForwardAndShiftNBackward) {
  search("salt");  // Boats, then Colours: both from Old Salt
  look();
  script().key(kb::kLowerN);
  look();
  script().key(kb::kLowerN);  // round to Boats again
  notice();
  look();
  script().key(kb::kUpperN);  // back: over the end to Colours
  notice();
  look();
  script().key(kb::kUpperN);
  look();
  script().key(kb::kEsc);
  run();
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "2/2: Boats", "2/2: Colours", "notice:SEARCH WENT ON FROM THE FIRST MESSAGE",
                      "2/2: Boats", "notice:SEARCH WENT ON FROM THE LAST MESSAGE", "2/2: Colours",
                      "2/2: Boats"}));
  EXPECT_EQ(reader_state.search_text, "salt");
}

TEST_F(SearchPromptTest, NWithoutATextAsksForOne) {
  script().key(kb::kLowerN).text("boats").key(kb::kEnter);
  look();
  script().key(kb::kEsc);
  run();
  EXPECT_EQ(seen, std::vector<std::string>{"2/2: Boats"});
}

TEST_F(SearchPromptTest, EscAndTextsThatMatchNothing) {
  std::string before, after;
  script().then([&] { before = screen_bytes(); });
  script().key(kb::kSlash).text("boa").key(kb::kEsc);  // left: nothing looked for
  script().then([&] { after = screen_bytes(); });
  look();
  script().key(kb::kSlash).key(kb::kEnter);  // nothing typed
  look();
  script().key(kb::kSlash).key(kb::kF1).text("x").key(kb::kEnter);  // an extended key's 0 in it
  notice();
  script().key(kb::kSlash).key(kb::kCtrlC).key(kb::kBackspace).key(0x0E7F).key(kb::kEnter);
  notice();
  look();
  script().key(kb::kEsc);
  run();
  EXPECT_EQ(after, before);
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0], "1/2: Welcome");
  EXPECT_EQ(seen[1], "1/2: Welcome");
  EXPECT_TRUE(seen[2].starts_with("notice:NOT FOUND: ")) << seen[2];
  EXPECT_TRUE(seen[3].starts_with("notice:NOT FOUND: ")) << seen[3];
  EXPECT_EQ(seen[4], "1/2: Welcome");
}

}  // namespace
