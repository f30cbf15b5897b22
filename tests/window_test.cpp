/*
 * Drives the main window through the WindowTest fixture against a catalogue service whose
 * documents each test sets, then checks lists, labels and recorded messages. A test publishes its
 * corners first and builds the form afterwards, because building it runs a start-up search that
 * may already download them. Search then fills ListBox2 and Label8, and Open asks the service for
 * the chosen series. The tests share state_ with the window: they set its host, and read or change
 * its CornerTable and NewArrivalsLoaded to see what the window works from.
 */
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

#include "app/qt_text.h"
#include "app/startup.h"
#include "app/window_look.h"
#include "support/window_fixture.h"

namespace {

// The order of the members matters, as corners are read by position: the title must stay second,
// the site seventh and the corner eighth. The texts are pasted in unescaped, so they must hold no
// quote or backslash.
std::string CornerJson(const std::string& title, const std::string& site,
                       const std::string& corner) {
  return R"({"id":1,"title":")" + title + R"(","a":"","b":"","c":"","d":"","site":")" + site +
         R"(","corner":")" + corner + R"("})";
}

// The text is longer than its opening bracket only once an entry is in, so the first entry gets no
// comma: two entries x and y give [x,y], and no entries give [].
std::string Corners(std::initializer_list<std::string> corners) {
  std::string json = "[";
  for (const std::string& corner : corners) json += (json.size() > 1 ? "," : "") + corner;
  return json + "]";
}

TEST_F(WindowTest, StartsWithTheControlsInTheirFirstStates) {
  state_.CatalogueHost = "127.0.0.1:1";  // the start-up search cannot download, so touches nothing
  app::TForm1& form = MakeForm();
  // Nothing answers on that port, so the start-up search shows this one message, and the checks
  // below see the controls as a failed download leaves them.
  EXPECT_EQ(messages_.messages, std::vector<std::string>{"EIdSocketError"});
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Ondolin"));
  EXPECT_EQ(form.size(), QSize(919, 545));
  EXPECT_EQ(form.ListBox1->count(), 0);
  EXPECT_EQ(form.ListBox2->count(), 0);
  EXPECT_EQ(form.Label4->text(), QStringLiteral("Label4"));
  EXPECT_EQ(form.Label8->text(), QString());
  EXPECT_EQ(form.Label9->text(), QString());
  EXPECT_EQ(form.ComboBox1->currentText(), QStringLiteral("ComboBox1"));
  EXPECT_EQ(form.ComboBox1->count(), 0);
  EXPECT_TRUE(form.RadioButton1->isChecked());
  EXPECT_FALSE(form.RadioButton2->isChecked());
  EXPECT_FALSE(form.RadioButton3->isChecked());
  EXPECT_EQ(form.TrackBar1->value(), 100);
  EXPECT_EQ(form.TrackBar1->maximum(), 100);
  EXPECT_EQ(form.ProgressBar1->value(), 0);
  EXPECT_FALSE(form.Label1->isVisible());
  EXPECT_FALSE(form.Label2->isVisible());
  EXPECT_FALSE(form.Button1->isVisible());
  EXPECT_FALSE(form.ActivityIndicator1->Animate());
  EXPECT_EQ(form.ListBox2->geometry(), QRect(48, 80, 625, 242));
  EXPECT_EQ(form.TrackBar1->accessibleName(), QStringLiteral("Volume"));
}

TEST_F(WindowTest, ModeButtonsExcludeEachOther) {
  app::TForm1& form = MakeForm();
  // A disabled button ignores clicks, so both are enabled before the mouse is used on them.
  form.RadioButton2->setEnabled(true);
  form.RadioButton3->setEnabled(true);
  // Without a point, QTest clicks the middle of the widget, but a radio button reacts only on its
  // indicator and text. This point near the left edge hits the indicator.
  const QPoint indicator(8, 8);
  QTest::mouseClick(form.RadioButton3, Qt::LeftButton, {}, indicator);
  EXPECT_TRUE(form.RadioButton3->isChecked());
  EXPECT_FALSE(form.RadioButton1->isChecked());
  EXPECT_FALSE(form.RadioButton2->isChecked());
  QTest::mouseClick(form.RadioButton2, Qt::LeftButton, {}, indicator);
  EXPECT_FALSE(form.RadioButton3->isChecked());
  EXPECT_TRUE(form.RadioButton2->isChecked());
}

TEST_F(WindowTest, ListsMatchesSortedWithEachEntryKeepingItsKey) {
  // The document's order differs from the list's on purpose: b comes first here but second in the
  // list, so a key looked up by list position would open the wrong series. The fourth title fails
  // the one-letter pattern.
  SetCorners(Corners({CornerJson("b", "SB", "cb"), CornerJson("A", "SA", "ca"),
                      CornerJson("C", "SC", "cc"), CornerJson("other", "SO", "co")}));
  MakeForm();
  Search(QStringLiteral("^[AbC]$"));
  // The sort ignores case: by character code, C would come before b.
  EXPECT_EQ(Lines(form_->ListBox2),
            (std::vector<QString>{QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("C")}));
  EXPECT_EQ(form_->Label8->text(), QStringLiteral("3"));
  // Series documents are named by site and corner joined with an underscore, so this one answers
  // the key SB, cb.
  service_->SetDocument("series/SB_cb", R"({"episodes":[]})");
  Open(QStringLiteral("b"));
  // Opening the entry has to make the newest request, so the last line of the log shows which key
  // was sent.
  const std::string last = service_->RequestLog().back();
  EXPECT_NE(last.find(R"("site_id":"SB")"), std::string::npos) << last;
  EXPECT_NE(last.find(R"("corner_site_id":"cb")"), std::string::npos) << last;
  EXPECT_EQ(form_->Label1->text(), QStringLiteral("SB"));
  EXPECT_EQ(form_->Label3->text(), QStringLiteral("cb"));
}

// CornerTable is the one place a listed series' key lives: each entry carries its
// row there, and opening the entry reads the key from that row.
TEST_F(WindowTest, EachEntryOpensTheKeyOfItsCornerTableRow) {
  SetCorners(Corners({CornerJson("b", "SB", "cb"), CornerJson("A", "SA", "ca")}));
  MakeForm();
  Search(QStringLiteral("^[Ab]$"));
  ASSERT_EQ(form_->ListBox2->count(), 2);
  for (int row = 0; row < form_->ListBox2->count(); ++row) {
    // A QVariant that holds no number converts to 0. With two different titles, row 0 can match
    // only one of them, so the title check below also catches entries that carry no row.
    const auto tableRow = form_->ListBox2->Object(row).value<size_t>();
    ASSERT_LT(tableRow, state_.CornerTable.size());
    EXPECT_EQ(app::FromUtf8(state_.CornerTable[tableRow].title),
              form_->ListBox2->item(row)->text());
  }
  // The key changes after the entries were listed. A request for SX therefore shows that the key
  // is read from the table on opening, not copied while listing.
  for (catalogue::CornerEntry& entry : state_.CornerTable) {
    if (entry.title == "b") entry.key = {"SX", "cx"};
  }
  service_->SetDocument("series/SX_cx", R"({"episodes":[]})");
  Open(QStringLiteral("b"));
  const std::string last = service_->RequestLog().back();
  EXPECT_NE(last.find(R"("site_id":"SX")"), std::string::npos) << last;
  EXPECT_EQ(form_->Label1->text(), QStringLiteral("SX"));
  EXPECT_EQ(form_->Label3->text(), QStringLiteral("cx"));
}

// Corners are read by position in groups of eight: a sixteen-member corner gives two
// entries, and a group's eighth member holding an object is read in groups in turn.
TEST_F(WindowTest, ReadsCornersByPositionInGroupsOfEight) {
  // In the second corner the array and the object at places three and four count as one member
  // each, so S3 is still seventh. After its eighth member only two are left, which fill no group,
  // so "abc never" is not listed.
  SetCorners(
      R"([{"1":1,"2":"abc one","3":"","4":"","5":"","6":"","7":"S1","8":"c1",)"
      R"("9":9,"10":"abc two","11":"","12":"","13":"","14":"","15":"S2","16":"c2"},)"
      R"({"1":1,"2":"abc outer","3":[1],"4":{},"5":"","6":"","7":"S3",)"
      R"("8":{"1":2,"2":"abc inner","3":"","4":"","5":"","6":"","7":"S4","8":"c4"},"9":3,"10":"abc never"}])");
  MakeForm();
  Search(QStringLiteral("abc"));
  EXPECT_EQ(Lines(form_->ListBox2),
            (std::vector<QString>{QStringLiteral("abc inner"), QStringLiteral("abc one"),
                                  QStringLiteral("abc outer"), QStringLiteral("abc two")}));
  service_->SetDocument("series/S2_c2", R"({"episodes":[]})");
  Open(QStringLiteral("abc two"));
  EXPECT_EQ(form_->Label1->text(), QStringLiteral("S2"));
  EXPECT_EQ(form_->Label3->text(), QStringLiteral("c2"));
  Open(QStringLiteral("abc outer"));  // its eighth member was an object: no corner site id
  EXPECT_EQ(form_->Label1->text(), QStringLiteral("S3"));
  EXPECT_EQ(form_->Label3->text(), QString());
}

TEST_F(WindowTest, DownloadsTheNewArrivalsOnlyOnce) {
  SetCorners(Corners({CornerJson("abc", "S1", "c1"), CornerJson("ABC", "S2", "c2"),
                      CornerJson("a-c", "S3", "c3")}));
  MakeForm();  // the start-up search downloads
  // A single match also opens its series: count the new-arrivals requests alone.
  const auto newArrivalsRequests = [this] {
    const auto log = service_->RequestLog();
    return std::count_if(log.begin(), log.end(), [](const std::string& request) {
      return request.find("/corners/new_arrivals") != std::string::npos;
    });
  };
  // Taken after the form is built, so the start-up download is already counted and any later
  // growth would be a second download.
  const auto requests = newArrivalsRequests();
  struct Case {
    const char* keyword;
    std::vector<QString> listed;
  };
  // The cases also pin the matching. "abc" leaves out ABC, so case counts; the dot in "a.c" takes
  // in a-c; and "^" lists nothing, although it matches the empty text at the start of each title,
  // because an empty match does not count.
  const Case cases[] = {
      {"abc", {QStringLiteral("abc")}},
      {"a.c", {QStringLiteral("a-c"), QStringLiteral("abc")}},
      {"^", {}},
      {"zzz", {}},
  };
  for (const Case& c : cases) {
    Search(QString::fromUtf8(c.keyword));
    EXPECT_EQ(Lines(form_->ListBox2), c.listed) << c.keyword;
    EXPECT_EQ(form_->Label8->text(), QString::number(static_cast<int>(c.listed.size())));
  }
  EXPECT_EQ(newArrivalsRequests(), requests);
  EXPECT_TRUE(messages_.errors.empty());
}

TEST_F(WindowTest, ABadCatalogueHostIsReportedAtTheFirstDownload) {
  SetCorners(Corners({CornerJson("abc", "S1", "c1")}));
  state_.CatalogueHost = service_->Host() + "/x?q#";
  // Counted before the form is built, as the start-up search is what meets the bad host. An equal
  // count afterwards shows that the address was refused without a request being sent.
  const size_t requests = RequestCount();
  MakeForm();
  EXPECT_EQ(messages_.messages, std::vector<std::string>{"EBadAddress"});
  EXPECT_EQ(RequestCount(), requests);
  EXPECT_FALSE(state_.NewArrivalsLoaded);
}

TEST_F(WindowTest, TriesTheDownloadAgainAfterAFailure) {
  SetCorners(Corners({CornerJson("abc", "S1", "c1")}));
  state_.CatalogueHost = "127.0.0.1:1";
  MakeForm();
  Search(QStringLiteral("abc"));
  // One message comes from the start-up search and one from the search above: a failed download
  // leaves the flag unset, so the next search tries again.
  EXPECT_EQ(messages_.messages, (std::vector<std::string>{"EIdSocketError", "EIdSocketError"}));
  EXPECT_FALSE(state_.NewArrivalsLoaded);
  // The same form goes on with the new host, so the host must be read at each download and not
  // kept from the form's creation.
  state_.CatalogueHost = service_->Host();
  Search(QStringLiteral("abc"));
  EXPECT_EQ(Lines(form_->ListBox2), std::vector<QString>{QStringLiteral("abc")});
  EXPECT_TRUE(state_.NewArrivalsLoaded);
}

TEST_F(WindowTest, AnEmptyFirstDownloadIsHeldForTheRestOfTheRun) {
  // A 204 answer with no body counts as a finished download of nothing, not as a failure, so the
  // flag is set.
  service_->SetDocument("new_arrivals", "", "204");
  MakeFormWithoutStartUpDownload();
  Search(QStringLiteral("abc"));
  EXPECT_TRUE(state_.NewArrivalsLoaded);
  EXPECT_EQ(form_->Label8->text(), QStringLiteral("0"));
  // The service now has a match. The list staying empty shows that the second search used the held
  // result.
  SetCorners(Corners({CornerJson("abc", "S1", "c1")}));
  Search(QStringLiteral("abc"));
  EXPECT_EQ(form_->ListBox2->count(), 0);
  EXPECT_TRUE(messages_.errors.empty());
}

TEST_F(WindowTest, ShowsSearchErrorsAndStaysUsable) {
  struct Case {
    const char* name;
    std::string corners;
    const char* keyword;
    std::vector<QString> listed;  // entries listed before the error
    std::string error;
  };
  // In "ab(" the offset 3 is the end of the pattern, where the closing parenthesis is missed. In
  // the last case the second corner fails after the first was listed, and the entry already added
  // stays.
  const Case cases[] = {
      {"empty_keyword",
       Corners({CornerJson("abc", "S", "c")}),
       "",
       {},
       "RegEx に正規表現を指定する必要があります."},
      {"bad_pattern",
       Corners({CornerJson("abc", "S", "c")}),
       "ab(",
       {},
       "オフセット 3 で正規表現にエラーがあります: missing closing parenthesis."},
      {"invalid_cast_after_entries",
       Corners({CornerJson("abc one", "S1", "c1"), R"({"id":"text","title":"abc two"})"}),
       "abc",
       {QStringLiteral("abc one")},
       "無効なクラス型キャスト."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetCorners(c.corners);
    // A fresh state drops the corners held from the case before, so each case downloads its own.
    state_ = app::ModuleState();
    MakeFormWithoutStartUpDownload();
    // A marker that no case could produce as a count, since each has at most two corners. If it is
    // still there after the search, no count was written.
    app::SetCaption(form_->Label8, QStringLiteral("7"));
    Search(QString::fromUtf8(c.keyword));
    EXPECT_EQ(messages_.errors, std::vector<std::string>{c.error});
    EXPECT_EQ(Lines(form_->ListBox2), c.listed);
    EXPECT_EQ(form_->Label8->text(), QStringLiteral("7"));  // the count is not written
    Search(QString::fromUtf8(c.keyword));                   // the window still answers
    EXPECT_EQ(messages_.errors.size(), 2u);
  }
}

TEST_F(WindowTest, AnHtmlErrorPageReachesTheErrorDisplay) {
  service_->SetDocument("new_arrivals", "<html><body>Service Unavailable</body></html>",
                        "503\nContent-Type: text/html");
  MakeFormWithoutStartUpDownload();
  Search(QStringLiteral("abc"));
  ASSERT_EQ(messages_.errors.size(), 1u);
  // Searching backwards from position 0 tests only the start of the text, so the rest of the
  // reader's message is free to differ.
  EXPECT_EQ(messages_.errors[0].rfind("JSON reader error", 0), 0u) << messages_.errors[0];
  EXPECT_EQ(messages_.errors[0].back(), '.');
  EXPECT_TRUE(messages_.messages.empty());  // an error status is no download failure
}

TEST_F(WindowTest, ListsEveryMatchBeyondThreeHundred) {
  std::string corners = "[";
  for (int i = 0; i < 320; ++i) {
    // Counting from 1000 keeps the titles distinct and equally long, and each has a site of its
    // own, so no two entries are alike.
    corners += (i ? "," : "") +
               CornerJson("title " + std::to_string(1000 + i), "S" + std::to_string(i), "c");
  }
  SetCorners(corners + "]");
  MakeForm();
  Search(QStringLiteral("title"));
  EXPECT_EQ(form_->ListBox2->count(), 320);
  EXPECT_EQ(form_->Label8->text(), QStringLiteral("320"));
}

// A message box that checks, while it is shown, that Form1 already names the window.
class Form1Probe : public RecordingMessages {
 public:
  void ShowMessage(const std::string& text) override {
    form1WasSet = app::Form1 != nullptr;
    RecordingMessages::ShowMessage(text);
  }
  // Stays false when no message is shown at all, so the test using it also fails if the start-up
  // search is silent.
  bool form1WasSet = false;
};

TEST_F(WindowTest, Form1NamesTheWindowDuringTheStartUpSearch) {
  state_.CatalogueHost = "127.0.0.1:1";
  Form1Probe probe;
  // Built directly, not through MakeForm, so that the probe receives the messages. It is declared
  // after the probe and so is destroyed before it.
  app::TForm1 form(
      app::FormEnvironment{state_, probe, [] {}, work_.Path(), noFfmpeg_.Path().string()});
  EXPECT_TRUE(probe.form1WasSet);
  EXPECT_EQ(app::Form1, &form);
}

TEST_F(WindowTest, AnErrorInTheStartUpSearchEndsTheProgramBeforeTheWindowShows) {
  service_->SetDocument("new_arrivals", "<html>Bad Gateway</html>", "502");
  // RunOndolin is not given state_, so the host has to reach it through this file in the work
  // folder.
  work_.Write("cataloguehost.txt", service_->Host() + "\n");
  QApplication* application = qobject_cast<QApplication*>(QCoreApplication::instance());
  // The exit code is 0 although an error was shown, so only the recorded error tells that the
  // start failed.
  EXPECT_EQ(app::RunOndolin(*application, messages_,
                            app::StartupOptions{work_.Path(), noFfmpeg_.Path().string()}),
            0);
  ASSERT_EQ(messages_.errors.size(), 1u);
  EXPECT_EQ(messages_.errors[0].rfind("JSON reader error", 0), 0u);
  EXPECT_EQ(app::Form1, nullptr);
}

}  // namespace
