/*
 * Checks the skins from the palette rows up to the painted widgets. Small and real palettes are
 * put through the template, contrast is measured on palette values and on polished or grabbed
 * widgets, a sample window is compared across the skins, and the chooser is worked with mouse
 * clicks. The application's style sheet is the state the tests share: apply_skin and the chooser
 * replace it, and init() empties it before a test starts. A test that looks at a skin must
 * therefore apply it first.
 */
#include "KIVOAboutForm.h"
#include "KIVOCodecLogForm.h"
#include "KIVOVideoRectForm.h"
#include "KIVOVideoSelSkinForm.h"
#include "codec_log.h"
#include "row_gauge.h"
#include "skin_palettes.h"
#include "skin_table.h"
#include "skin_template.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMultiHash>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Global because a Qt message handler is a plain function and cannot carry state of its own. The
// test that installs the handler empties this list first.
QStringList style_sheet_warnings;

// Keeps messages that mention "style" in any case, such as Qt's complaint about a sheet it could
// not parse. Debug output and other texts are dropped, and nothing is printed while this handler
// is installed.
void collect_style_sheet_warnings(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtDebugMsg && text.contains("style", Qt::CaseInsensitive))
        style_sheet_warnings << text;
}

// Paints the Status column of converting rows as the job list does: one row per gauge look.
class status_delegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The look travels in the item's user data. An item without one is drawn as ordinary text,
        // so "Success" and "Fail" still appear in the same column.
        const QString look = index.data(Qt::UserRole).toString();
        if (look.isEmpty())
            return QStyledItemDelegate::paint(painter, option, index);
        // The gauge is drawn two pixels inside the cell on all sides, with a fixed 62 percent, so
        // that pictures of different skins can be compared.
        gauge_.paint(*painter, option.rect.adjusted(2, 2, -2, -2), 62, "62%", look);
    }

private:
    // paint() is const, so the gauge must be mutable to be used there as a non-const object. One
    // gauge serves both looks.
    mutable row_gauge gauge_;
};

// A window with the kinds of controls the program shows, to look at a skin.
std::unique_ptr<QMainWindow> make_sample_window() {
    auto window = std::make_unique<QMainWindow>();
    window->setWindowTitle("KIVO AVI WMV MOV VOB to WMA Converter");
    for (const char* menu : {"File", "Action", "Option", "Tools", "Help"})
        window->menuBar()->addMenu(menu);
    auto* tools = window->addToolBar("tools");
    tools->addAction("Add");
    tools->addAction("Delete")->setEnabled(false);
    tools->addSeparator();
    tools->addAction("Stop");
    tools->addAction("Convert");

    auto* list = new QTreeWidget;
    list->setHeaderLabels({"Name", "Type", "Target", "Status", "Duration", "Size", "Output File"});
    list->setRootIsDecorated(false);
    // Column 3 is Status, counted from 0. The view does not take ownership of a delegate, so the
    // list is made its parent and deletes it.
    list->setItemDelegateForColumn(3, new status_delegate(list));
    // The seven values of a row follow the header labels. The two middle rows leave Status empty
    // because a gauge is painted there.
    const QStringList rows[] = {{"/home/me/Videos/holiday.avi", "avi", "WMA - Windows Media Audio",
                                 "Success", "00:02:10.4", "320x240", "/home/me/Videos/holiday.wma"},
                                {"/home/me/Videos/lecture.mov", "mov", "PSP Video Format", "",
                                 "01:10:00.0", "640x480", "/home/me/Videos/lecture.mp4"},
                                {"/home/me/Videos/clip.vob", "mpeg", "DVD Video Format", "",
                                 "00:00:42.0", "720x576", "/home/me/Videos/clip.vob"},
                                {"/home/me/Videos/broken.wmv", "asf", "MP3 - MPEG Layer-3 Audio",
                                 "Fail", "N/A", "N/A", "/home/me/Videos/broken.mp3"}};
    for (const QStringList& row : rows) {
        auto* item = new QTreeWidgetItem(list, row);
        item->setCheckState(0, Qt::Checked);
    }
    list->topLevelItem(0)->setForeground(3, Qt::blue);
    list->topLevelItem(3)->setForeground(3, Qt::red);
    list->setColumnWidth(0, 150);
    list->setColumnWidth(2, 100);
    // This user data is what makes status_delegate paint a gauge: row 1 gets one look and row 2
    // the other. Row 1 is also selected, so the picture holds a gauge on a selected row.
    list->topLevelItem(1)->setData(3, Qt::UserRole, "gauge");
    list->topLevelItem(2)->setData(3, Qt::UserRole, "statusgauge");
    list->topLevelItem(1)->setSelected(true);
    auto* summary = new QTextEdit;
    summary->setPlainText("Input #0, avi\n  Duration: 00:02:10\n  Stream #0: Video: mpeg4");
    auto* upper = new QSplitter;
    upper->addWidget(list);
    upper->addWidget(summary);

    auto* pages = new QTabWidget;
    pages->setTabPosition(QTabWidget::South);
    auto* page = new QWidget;
    auto* rows_of_fields = new QVBoxLayout(page);
    auto* fields = new QHBoxLayout;
    rows_of_fields->addLayout(fields);
    auto* size = new QComboBox;
    size->addItems({"320x240", "640x480"});
    auto* rate = new QDoubleSpinBox;
    rate->setValue(29.97);
    auto* bitrate = new QSpinBox;
    bitrate->setRange(0, 100000);
    bitrate->setValue(800);
    auto* name = new QLineEdit("holiday.wma");
    auto* check = new QCheckBox("Deinterlace");
    check->setChecked(true);
    // The layout belongs to page, so adding a field makes page its parent, and the fields need no
    // deleting of their own.
    for (QWidget* field :
         std::initializer_list<QWidget*>{new QLabel("Frame Size:"), size, rate, bitrate, name,
                                         check, new QPushButton("Go to folder")})
        fields->addWidget(field);

    // Second row: a group with radio boxes, and a disabled group as the pages start.
    auto* time = new QGroupBox("Time");
    auto* time_fields = new QHBoxLayout(time);
    auto* duration = new QRadioButton("Duration: ");
    auto* full_time = new QRadioButton("Full Time");
    full_time->setChecked(true);
    auto* time_edit = new QLineEdit;
    // The mask comes before the text, so the text is fitted to it. A 9 demands a digit, a 0 allows
    // one, and the underscore stands for a blank.
    time_edit->setInputMask("90:00:00;_");
    time_edit->setText("00:01:30");
    for (QWidget* field : std::initializer_list<QWidget*>{duration, time_edit, full_time})
        time_fields->addWidget(field);
    auto* disabled = new QGroupBox("Quantiser Scale");
    auto* disabled_fields = new QHBoxLayout(disabled);
    auto* disabled_box = new QCheckBox("GOP Size: ");
    // Checked although its group gets disabled, so the picture shows a box that is both checked
    // and disabled.
    disabled_box->setChecked(true);
    auto* disabled_spin = new QSpinBox;
    disabled_spin->setValue(12);
    auto* disabled_combo = new QComboBox;
    disabled_combo->addItem("yuv420p");
    for (QWidget* field : std::initializer_list<QWidget*>{
             new QLabel("Max:"), new QLineEdit("31"), disabled_box, disabled_spin, disabled_combo,
             new QCheckBox("Off"), new QPushButton("Pad ...")})
        disabled_fields->addWidget(field);
    // Disabling the group disables the controls inside it, which brings the disabled colours of
    // labels, fields, boxes and buttons into the picture.
    disabled->setEnabled(false);
    auto* second_row = new QHBoxLayout;
    second_row->addWidget(time);
    second_row->addWidget(disabled, 1);
    rows_of_fields->addLayout(second_row);
    // Only the first title gets the filled page; the others get empty widgets, since just their
    // tabs matter. Wrapping the literal in QString compares the text and not two pointers, and the
    // spelling must stay the same in both places or the filled page is never added.
    for (const char* title :
         {"Generial", "Video", "Audio", "Advance Video", "Codec 1", "Codec 2", "Codec 3"})
        pages->addTab(title == QString("Generial") ? page : new QWidget, title);

    // The player column: picture panel and console with its fixed-size buttons.
    auto* player = new QWidget;
    auto* player_rows = new QVBoxLayout(player);
    auto* picture = new QWidget;
    // A widget's own sheet wins over the application's, so the picture panel stays black in any
    // skin.
    picture->setStyleSheet("background: black;");
    picture->setMinimumSize(200, 60);
    player_rows->addWidget(picture, 1);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setValue(30);
    player_rows->addWidget(slider);
    auto* console = new QGridLayout;
    const char* captions[] = {"Play", "Pause", "Stop", "Forward", "Backward"};
    // Three columns: index 4 lands in row 1, column 1, which leaves row 1, column 2 free for the
    // time label. Index 1, "Pause", is the one disabled button.
    for (int index = 0; index < 5; ++index) {
        auto* button = new QPushButton(captions[index]);
        button->setFixedSize(70, 25);
        button->setEnabled(index != 1);
        console->addWidget(button, index / 3, index % 3);
    }
    console->addWidget(new QLabel("00:00:12/00:02:10"), 1, 2);
    player_rows->addLayout(console);
    auto* lower = new QSplitter;
    lower->addWidget(player);
    lower->addWidget(pages);

    auto* central = new QSplitter(Qt::Vertical);
    central->addWidget(upper);
    central->addWidget(lower);
    window->setCentralWidget(central);
    window->statusBar()->addWidget(new QLabel("Add Video Files ..."), 1);
    auto* gauge = new QProgressBar;
    gauge->setValue(40);
    window->statusBar()->addPermanentWidget(gauge);
    // A fixed size gives the grabbed pictures the same dimensions, so a difference between them
    // comes from the skin.
    window->resize(1100, 520);
    return window;
}

// The sample window with, under it, a menu and the small dialogs in the same skin.
QImage picture_with_dialogs(const QImage& window) {
    // The menu and the dialogs live on the stack and are never shown; grab() renders them all the
    // same.
    QMenu menu;
    menu.addAction("Start Encoding");
    menu.addAction("Pause")->setEnabled(false);
    menu.addSeparator();
    menu.addAction("Select All");
    menu.addAction("Unselect All")->setCheckable(true);
    menu.actions().constLast()->setChecked(true);
    // Highlights the first entry, so the picture includes the colours of a chosen menu item.
    menu.setActiveAction(menu.actions().first());
    TKIVORectForm rect(nullptr, 0, 8, 0, 8);
    TKIVOSelSkinForm skins(nullptr, skin_table(), {});
    skins.SkinListBox->setCurrentRow(3);
    TAboutForm about(nullptr);
    _CODEC_LOG log;
    // Forty lines are more than a window 240 pixels high can hold, so the scroll bar is in the
    // picture too.
    for (int line = 0; line < 40; ++line)
        append_codec_log_line(log, 0,
                              "[mpeg4 @ 0x5612] frame " + std::to_string(line) +
                                  ": ac-tex damaged at 12 7, concealing errors in the picture\n");
    TKIVOVideoLogForm log_window(nullptr, log);
    log_window.resize(320, 240);
    QMessageBox error(QMessageBox::Critical, "ERROR",
                      "/home/me/Videos/notes.avi: Invalid data found when processing input",
                      QMessageBox::Ok);
    QList<QImage> parts;
    for (QWidget* part :
         std::initializer_list<QWidget*>{&menu, &rect, &skins, &about, &log_window, &error}) {
        // The log window keeps the size set above; adjustSize() would undo it. The other parts
        // shrink or grow to fit their contents.
        if (part != &log_window)
            part->adjustSize();
        parts << part->grab().toImage();
    }
    // The parts stand side by side, so their widths add up, with 10 pixels after each, while the
    // tallest one sets the height of the row.
    int width = 0;
    int height = 0;
    for (const QImage& part : parts) {
        width += part.width() + 10;
        height = std::max(height, part.height());
    }
    // A window 1100 by 520 with a tallest part of 240 makes a picture 520 + 10 + 240 = 770 high.
    // It is 1100 wide, or wider when the row of parts needs more.
    QImage picture(std::max(width, window.width()), window.height() + 10 + height,
                   QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the gaps between the parts must be filled.
    picture.fill(Qt::gray);
    QPainter painter(&picture);
    painter.drawImage(0, 0, window);
    int x = 0;
    for (const QImage& part : parts) {
        painter.drawImage(x, window.height() + 10, part);
        // The step must match the one used to add up the width, or the last part would run off the
        // picture.
        x += part.width() + 10;
    }
    return picture;
}

} // namespace

class skins_test : public QObject {
    Q_OBJECT
private slots:
    void init();
    void template_filling_data();
    void template_filling();
    void every_skin_fills_every_role();
    void palettes_keep_the_contrast_rules();
    void table_order_and_names();
    void start_up_default_by_tick_data();
    void start_up_default_by_tick();
    void row_gauge_look_by_skin_data();
    void row_gauge_look_by_skin();
    void every_sheet_parses_and_looks_its_own();
    void unknown_name_keeps_the_current_skin();
    void row_gauge_looks_differ();
    void results_readable_on_rows_in_every_skin();
    void chooser_applies_a_skin_on_click();
    void chooser_closed_without_click_keeps_the_skin();
    void chooser_skips_entries_without_name_or_sheet();
};

// QTest calls this before each test function and each data row, so a skin applied by one test does
// not reach the next.
void skins_test::init() {
    qApp->setStyleSheet({});
}

// A template with a choice between two parts and an optional part.
const QString small_template = "A { color: {{text}}; }\n"
                               "{{#tabs=flat}}\n"
                               "B { border: none; }\n"
                               "{{/tabs}}\n"
                               "{{#tabs=round}}\n"
                               "B { border-radius: {{radius}}; }\n"
                               "{{/tabs}}\n"
                               "C {\n"
                               "{{#weight}}\n"
                               "    font-weight: {{weight}};\n"
                               "{{/weight}}\n"
                               "}\n";

// Rows pair a list of roles with the exact sheet expected from small_template. The mark lines must
// vanish together with their line breaks, so even a stray empty line fails the comparison.
void skins_test::template_filling_data() {
    QTest::addColumn<QStringList>("roles"); // name=value
    QTest::addColumn<QString>("sheet");
    QTest::newRow("one choice, no optional part")
        << QStringList{"text=#111111", "tabs=flat"}
        << "A { color: #111111; }\nB { border: none; }\nC {\n}\n";
    QTest::newRow("the other choice with its own role")
        << QStringList{"text=#111111", "tabs=round", "radius=4px"}
        << "A { color: #111111; }\nB { border-radius: 4px; }\nC {\n}\n";
    QTest::newRow("the optional part given")
        << QStringList{"text=#111111", "tabs=flat", "weight=bold"}
        << "A { color: #111111; }\nB { border: none; }\nC {\n    font-weight: bold;\n}\n";
    // With "square" neither the flat nor the round part matches, so both are dropped and no B rule
    // is left.
    QTest::newRow("a choice that no part offers keeps none")
        << QStringList{"text=#111111", "tabs=square"} << "A { color: #111111; }\nC {\n}\n";
    // Here text and radius are missing and stay marked, while the unused weight part disappears
    // whole.
    QTest::newRow("roles not given stay marked")
        << QStringList{"tabs=round"}
        << "A { color: {{text}}; }\nB { border-radius: {{radius}}; }\nC {\n}\n";
}

void skins_test::template_filling() {
    QFETCH(QStringList, roles);
    QFETCH(QString, sheet);
    // The roles are built from raw pointers into these byte arrays. The list is therefore filled
    // completely before the first pointer is taken, and it is declared before the palette so that
    // it outlives it.
    std::vector<QByteArray> names;
    skin_palette palette{"Small", {}};
    // "radius=4px" is split at the first equals sign: the name is "radius" and the value is
    // everything after it, "4px".
    for (const QString& role : roles)
        names.push_back(role.section('=', 0, 0).toLatin1());
    for (size_t index = 0; index < names.size(); ++index)
        palette.roles.push_back(
            {names[index].constData(), roles[static_cast<int>(index)].section('=', 1)});
    QCOMPARE(fill_skin_template(small_template, palette), sheet);
}

// Every skin's row gives every role its sheet uses, names no role the template lacks, and
// makes only the choices the template offers.
void skins_test::every_skin_fills_every_role() {
    const QString sheet_template = skin_template();
    QVERIFY(!sheet_template.isEmpty());
    // Finds the marks that open a choice: "{{#tabs=flat}}" yields the role "tabs" and the choice
    // "flat". An optional part such as "{{#weight}}" has no equals sign and does not match, so the
    // table built from it holds only roles with choices.
    static const QRegularExpression choice(R"(\{\{#([a-z_]+)=([a-z]+)\}\})");
    // A multi-hash, since one role can offer several choices.
    QMultiHash<QString, QString> offered;
    for (const QRegularExpressionMatch& match : choice.globalMatch(sheet_template))
        offered.insert(match.captured(1), match.captured(2));
    QStringList skins;
    for (const skin_palette& palette : skin_palettes()) {
        skins << palette.skin;
        const QString sheet = fill_skin_template(sheet_template, palette);
        // A role missing from the row leaves its braces in the sheet, and this catches them. The
        // message cuts the text at the first closing brace and puts the pair back, so a leftover
        // "{{radius}}; }" is reported as "{{radius}}".
        QVERIFY2(!sheet.contains("{{"),
                 qPrintable(palette.skin + ": " +
                            sheet.mid(sheet.indexOf("{{"), 40).section('}', 0, 0) + "}}"));
        QSet<QString> given;
        for (const skin_role& role : palette.roles) {
            const QString name = QString::fromLatin1(role.name);
            const QString where = palette.skin + ": " + name;
            QVERIFY2(!given.contains(name), qPrintable(where + " given twice"));
            given.insert(name);
            QVERIFY2(!role.value.isEmpty(), qPrintable(where + " is empty"));
            // A role may be used as a value, as in "{{radius}}", or only to open a part, as in
            // "{{#tabs=flat}}" or "{{#weight}}"; either use is enough.
            QVERIFY2(sheet_template.contains("{{" + name + "}}") ||
                         sheet_template.contains("{{#" + name),
                     qPrintable(where + " is not in the template"));
            // Roles without choices can hold any value that is not empty. For the others the value
            // must name an existing part, or the sheet would silently lose its rules.
            if (offered.contains(name))
                QVERIFY2(offered.contains(name, role.value),
                         qPrintable(where + " has no part for " + role.value));
        }
    }
    // Comparing lists also checks the order: the palettes must stand in the same order as the
    // names.
    QCOMPARE(skins, skin_names());
}

// WCAG contrast ratio of two colours, 1 to 21.
double contrast(const QColor& one, const QColor& other);

// The colours of a palette value: one for a plain colour, each stop of a gradient.
QList<QColor> colours_of(const QString& value) {
    // Only colours written as # and six hex digits are found. A value written another way, such as
    // a colour name, gives an empty list, which the contrast test treats as a failure.
    static const QRegularExpression colour("#[0-9a-fA-F]{6}");
    QList<QColor> colours;
    for (const QRegularExpressionMatch& match : colour.globalMatch(value))
        colours << QColor(match.captured(0));
    return colours;
}

// Text roles against the roles they are written on, everywhere on a gradient: 4.5 for
// running text, 3 for the larger or bolder captions of buttons and group titles.
void skins_test::palettes_keep_the_contrast_rules() {
    // A pair of roles and the least contrast allowed between them. Adding a pair here makes it
    // binding for every skin.
    struct rule {
        const char* text;
        const char* background;
        double ratio;
    };
    const rule rules[] = {
        {"text", "window", 4.5},
        {"text", "page", 4.5},
        {"list_text", "list", 4.5},
        {"list_text", "list_alternate", 4.5},
        {"list_text", "list_hover", 4.5},
        {"selection_text", "selection", 4.5},
        {"field_text", "field", 4.5},
        {"menu_text", "menu", 4.5},
        {"tool_text", "tool_bar", 4.5},
        {"tool_text", "tool_hover", 4.5},
        {"tool_text", "tool_pressed", 4.5},
        {"header_text", "header", 4.5},
        {"header_text", "header_hover", 4.5},
        {"tab_text", "tab", 4.5},
        {"tab_text", "tab_hover", 4.5},
        {"status_text", "status_bar", 4.5},
        {"gauge_text", "gauge_track", 4.5},
        {"gauge_text", "gauge_fill", 4.5},
        {"status_gauge_text", "status_gauge_fill", 4.5},
        {"tip_text", "tip", 4.5},
        {"button_text", "button", 3.0},
        {"button_text", "button_hover", 3.0},
        {"button_text", "button_pressed", 3.0},
        {"group_title", "window", 3.0},
        {"group_title", "page", 3.0},
    };
    for (const skin_palette& palette : skin_palettes()) {
        // A role the palette lacks comes back as an empty string. No colours are found in that, so
        // the check below fails and names the pair instead of passing over it.
        const auto value = [&palette](const char* name) {
            for (const skin_role& role : palette.roles)
                if (std::strcmp(role.name, name) == 0)
                    return role.value;
            return QString();
        };
        // Tries each text colour on each background colour, so the worst spot of a gradient
        // decides: one text colour on a gradient of three stops makes three comparisons.
        const auto check = [&palette](const QString& texts, const QString& backgrounds,
                                      double ratio, const QString& what) {
            QVERIFY2(!colours_of(texts).isEmpty() && !colours_of(backgrounds).isEmpty(),
                     qPrintable(palette.skin + ": " + what));
            for (const QColor& text : colours_of(texts))
                for (const QColor& background : colours_of(backgrounds))
                    QVERIFY2(
                        contrast(text, background) >= ratio,
                        qPrintable(QString("%1: %2, %3 on %4")
                                       .arg(palette.skin, what, text.name(), background.name())));
        };
        for (const rule& r : rules)
            check(value(r.text), value(r.background), r.ratio,
                  QString("%1 on %2").arg(r.text, r.background));
        // "Success" and "Fail" in the job list and the result line of the status bar.
        for (const char* background : {"list", "selection"})
            for (const bool success : {true, false})
                for (const QColor& shade : colours_of(value(background)))
                    check(result_text_colour(success, shade).name(), shade.name(), 3.0,
                          QString("result on ") + background);
        // The first argument holds two colours, so one call tests both blue and red. Blue on black
        // reaches only 0.1222 / 0.05 = 2.44, so a dark bar cannot pass. Red needs a background
        // luminance of about 3 * 0.2626 - 0.05 = 0.74, which means the bar has to be light.
        check("#0000ff #ff0000", value("status_bar"), 3.0, "result line on status_bar");
        // A failing QVERIFY2 inside the lambda returns from the lambda only, so the loop has to
        // ask whether the test has failed. It stops after the first palette with a failure.
        if (QTest::currentTestFailed())
            return;
    }
}

void skins_test::table_order_and_names() {
    // The order counts as well as the names: other tests click rows by number, with row 6 as "Sky"
    // and row 12 as "Exclusive".
    const QStringList expected = {
        "Morden", "Green Morph", "WinAqua", "Blue Morph", "X Factor", "Progressive Blue", "Sky",
        "Ampix",  "Ampix #2",    "Chrome",  "Sport",      "Cloud",    "Exclusive"};
    QCOMPARE(skin_names(), expected);
    // The search ignores case and returns the table's own spelling. A name not in the table, the
    // empty one included, gives an empty string.
    QCOMPARE(find_skin_name("progressive blue"), QString("Progressive Blue"));
    QCOMPARE(find_skin_name("AMPIX #2"), QString("Ampix #2"));
    // The table spells this name "Morden", so the usual spelling must not be found.
    QCOMPARE(find_skin_name("Modern"), QString());
    QCOMPARE(find_skin_name(""), QString());
}

void skins_test::start_up_default_by_tick_data() {
    QTest::addColumn<quint64>("tick");
    QTest::addColumn<QString>("skin");
    QTest::newRow("0") << quint64(0) << "Morden";
    QTest::newRow("1") << quint64(1) << "Green Morph";
    QTest::newRow("2") << quint64(2) << "Morden";
    // Past 32 bits: 2^32 % 3 == 1, while a truncated tick would give 0.
    QTest::newRow("2^32") << quint64(4294967296) << "Green Morph";
    // The remainder is 2 here, which gives "Morden". A tick cut to 32 bits would be 1 and give
    // "Green Morph", so this row catches the loss as well.
    QTest::newRow("2^32 + 1") << quint64(4294967297) << "Morden";
}

void skins_test::start_up_default_by_tick() {
    QFETCH(quint64, tick);
    QFETCH(QString, skin);
    QCOMPARE(default_skin_for_tick(tick), skin);
}

void skins_test::row_gauge_look_by_skin_data() {
    QTest::addColumn<QString>("skin");
    QTest::addColumn<QString>("look");
    QTest::newRow("Morden") << "Morden"
                            << "statusgauge";
    // The skin name is matched without regard to case, as in find_skin_name.
    QTest::newRow("lower case") << "progressive blue"
                                << "statusgauge";
    QTest::newRow("Green Morph") << "Green Morph"
                                 << "gauge";
    QTest::newRow("Exclusive") << "Exclusive"
                               << "gauge";
}

void skins_test::row_gauge_look_by_skin() {
    QFETCH(QString, skin);
    QFETCH(QString, look);
    QCOMPARE(row_gauge_skin_for(skin), look);
}

void skins_test::every_sheet_parses_and_looks_its_own() {
    // KIVO_SKIN_SHOTS=<folder> keeps a picture of the sample window in every skin.
    const QString shots = qEnvironmentVariable("KIVO_SKIN_SHOTS");
    style_sheet_warnings.clear();
    // The old handler is kept so that it can be put back after the loop. Qt reports a bad style
    // sheet only as a message, so listening in is the way to notice one.
    const QtMessageHandler previous = qInstallMessageHandler(collect_style_sheet_warnings);
    QList<QImage> looks;
    for (const QString& name : skin_names()) {
        QVERIFY2(apply_skin(name), qPrintable(name));
        QCOMPARE(qApp->styleSheet(), skin_style_sheet(name));
        auto window = make_sample_window();
        window->show();
        // Grabbed after show(), when the window is polished and laid out in the new skin.
        const QImage look = window->grab().toImage();
        // Characters other than letters, digits and underscores are replaced in the file name, so
        // "Ampix #2" is saved as "Ampix__2.png". The dialogs appear only in the saved picture; the
        // comparison below uses the window alone.
        if (!shots.isEmpty())
            picture_with_dialogs(look).save(QDir(shots).filePath(
                QString(name).replace(QRegularExpression("\\W"), "_") + ".png"));
        // Each look is compared with all the earlier ones, which makes 78 comparisons for 13
        // skins. The sample window has the same contents each time, so equal pictures mean that
        // two sheets show no difference.
        for (const QImage& other : looks)
            QVERIFY2(other != look, qPrintable(name + " looks like an earlier skin"));
        looks << look;
    }
    qInstallMessageHandler(previous);
    QVERIFY2(style_sheet_warnings.isEmpty(), qPrintable(style_sheet_warnings.join('\n')));
}

void skins_test::unknown_name_keeps_the_current_skin() {
    QVERIFY(apply_skin("Sky"));
    // A failed call must report false and leave the sheet of "Sky" in place, not clear it.
    QVERIFY(!apply_skin("No Such Skin"));
    QCOMPARE(qApp->styleSheet(), skin_style_sheet("Sky"));
}

void skins_test::row_gauge_looks_differ() {
    QVERIFY(apply_skin("Morden"));
    // One gauge paints all three pictures, so the test also covers switching its look back and
    // forth.
    row_gauge gauge;
    auto paint = [&gauge](const QString& look) {
        QImage image(120, 18, QImage::Format_ARGB32);
        // A defined background is needed because a new image holds undefined pixels, which could
        // make equal gauges compare as different.
        image.fill(Qt::white);
        QPainter painter(&image);
        gauge.paint(painter, image.rect(), 50, "50%", look);
        return image;
    };
    const QImage plain = paint("gauge");
    const QImage status = paint("statusgauge");
    QVERIFY(plain != status);
    // Painting the first look again after the other must give the same pixels, so nothing of the
    // status look may linger in the gauge.
    QCOMPARE(paint("gauge"), plain);
}

// White on black gives (1 + 0.05) / (0 + 0.05) = 21, and a colour on itself gives 1. The order of
// the arguments does not matter, because the lighter one is always divided by the darker.
double contrast(const QColor& one, const QColor& other) {
    auto luminance = [](const QColor& colour) {
        // Turns a stored channel from 0 to 1 into linear light. The middle grey #808080 has
        // channels of about 0.502, which become about 0.216, so it is much darker than half of
        // white.
        auto linear = [](double channel) {
            return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
               0.0722 * linear(colour.blueF());
    };
    // The braces choose the overload of std::minmax that returns values. The one with two
    // arguments returns references, which would dangle here once the temporary luminances are
    // gone.
    const auto [dark, light] = std::minmax({luminance(one), luminance(other)});
    return (light + 0.05) / (dark + 0.05);
}

void skins_test::results_readable_on_rows_in_every_skin() {
    for (const QString& name : skin_names()) {
        QVERIFY(apply_skin(name));
        QTreeWidget list;
        // The list is never shown, so it must be polished by hand before its palette is read;
        // otherwise the skin may not have reached it yet.
        list.ensurePolished();
        const QPalette palette = list.palette();
        for (const QColor& background :
             {palette.color(QPalette::Base), palette.color(QPalette::Highlight)}) {
            for (bool success : {true, false}) {
                // The colour is chosen for the background it will stand on, so a plain and a
                // selected row may get different shades of the same result.
                const QColor text = result_text_colour(success, background);
                QVERIFY2(
                    contrast(text, background) >= 3.0,
                    qPrintable(QString("%1: %2 on %3").arg(name, text.name(), background.name())));
            }
        }
        // The result line of the status bar is written in plain blue or red.
        QStatusBar status;
        status.addWidget(new QLabel(" "), 1);
        status.resize(300, 24);
        // The bar is read from a picture because its background may be a gradient, which a single
        // palette colour would not describe.
        const QImage bar = status.grab().toImage();
        // Skips the top three rows and the last one, where a border may be drawn. For a bar 24
        // pixels high that leaves rows 3 to 22, each sampled at mid-width, where the label holds
        // only a space.
        for (int y = 3; y < bar.height() - 1; ++y) {
            const QColor background = bar.pixelColor(bar.width() / 2, y);
            for (const QColor text : {QColor(Qt::blue), QColor(Qt::red)})
                QVERIFY2(contrast(text, background) >= 3.0,
                         qPrintable(QString("%1 status bar: %2 on %3")
                                        .arg(name, text.name(), background.name())));
        }
        const QColor row_text = palette.color(QPalette::Text);
        const QColor selected_text = palette.color(QPalette::HighlightedText);
        QVERIFY2(contrast(row_text, palette.color(QPalette::Base)) >= 4.5, qPrintable(name));
        QVERIFY2(contrast(selected_text, palette.color(QPalette::Highlight)) >= 4.5,
                 qPrintable(name));
    }
}

void skins_test::chooser_applies_a_skin_on_click() {
    QVERIFY(apply_skin("Morden"));
    QStringList stored;
    // The callback records the names the form reports, so the test can tell a stored choice from a
    // mere change of the style sheet.
    TKIVOSelSkinForm form(nullptr, skin_table(),
                          [&stored](const QString& name) { stored << name; });
    form.resize(187, 600); // room below the last name
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.windowTitle(), QString("Select Skin ..."));
    QCOMPARE(form.SkinListBox->count(), 13);
    // Nothing is selected at first although a skin is in force, so opening the chooser does not
    // count as a choice.
    QVERIFY(form.SkinListBox->selectedItems().isEmpty());

    // Item views receive mouse events on their viewport, and visualItemRect() uses the viewport's
    // coordinates, so the click has to go there and not to the list itself.
    auto click = [&form](int row) {
        QListWidgetItem* item = form.SkinListBox->item(row);
        QTest::mouseClick(form.SkinListBox->viewport(), Qt::LeftButton, {},
                          form.SkinListBox->visualItemRect(item).center());
    };
    click(6);
    QCOMPARE(qApp->styleSheet(), skin_style_sheet("Sky"));
    QCOMPARE(stored, QStringList{"Sky"});
    // A second click on the same row reports the skin again. This would fail if the form reacted
    // to a change of selection instead of to the click.
    click(6);
    QCOMPARE(stored, (QStringList{"Sky", "Sky"}));

    const QRect last = form.SkinListBox->visualItemRect(form.SkinListBox->item(12));
    // Makes sure there is empty space under the last name. The click that follows lands 15 pixels
    // below it and would miss the viewport if the window were too small.
    QVERIFY(last.bottom() + 20 < form.SkinListBox->viewport()->height());
    QTest::mouseClick(form.SkinListBox->viewport(), Qt::LeftButton, {},
                      QPoint(last.center().x(), last.bottom() + 15));
    // Still the two earlier entries: a click on empty space must not repeat or change the choice.
    QCOMPARE(stored.size(), 2);

    click(12);
    QCOMPARE(stored.last(), QString("Exclusive"));
    QTest::mouseClick(form.CloseButton, Qt::LeftButton);
    // The close button ends the dialog as accepted, and the skin chosen last stays in force.
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(qApp->styleSheet(), skin_style_sheet("Exclusive"));
}

void skins_test::chooser_closed_without_click_keeps_the_skin() {
    QVERIFY(apply_skin("Chrome"));
    // Counts the calls, so even a report of the skin already in use would be noticed.
    int stored = 0;
    TKIVOSelSkinForm form(nullptr, skin_table(), [&stored](const QString&) { ++stored; });
    form.show();
    QTest::mouseClick(form.CloseButton, Qt::LeftButton);
    QCOMPARE(stored, 0);
    QCOMPARE(qApp->styleSheet(), skin_style_sheet("Chrome"));
}

void skins_test::chooser_skips_entries_without_name_or_sheet() {
    QVERIFY(apply_skin("Cloud"));
    // One good entry, one without a name and one without a sheet. The nameless one is left out of
    // the list, so "Lost" moves up from index 2 to row 1.
    const std::vector<skin_entry> table = {
        {"Sky", skin_style_sheet("Sky")}, {"", skin_style_sheet("Sport")}, {"Lost", QString()}};
    QStringList stored;
    TKIVOSelSkinForm form(nullptr, table, [&stored](const QString& name) { stored << name; });
    form.show();
    QCOMPARE(form.SkinListBox->count(), 2);
    QCOMPARE(form.SkinListBox->item(1)->text(), QString("Lost"));
    // "Lost" is listed but has no sheet, so clicking it must neither report a name nor touch the
    // style sheet.
    QTest::mouseClick(form.SkinListBox->viewport(), Qt::LeftButton, {},
                      form.SkinListBox->visualItemRect(form.SkinListBox->item(1)).center());
    QCOMPARE(stored, QStringList());
    QCOMPARE(qApp->styleSheet(), skin_style_sheet("Cloud"));
    // The good entry must still work after the dead one was clicked.
    QTest::mouseClick(form.SkinListBox->viewport(), Qt::LeftButton, {},
                      form.SkinListBox->visualItemRect(form.SkinListBox->item(0)).center());
    QCOMPARE(stored, QStringList{"Sky"});
    QCOMPARE(qApp->styleSheet(), skin_style_sheet("Sky"));
}

QTEST_MAIN(skins_test)
#include "skins_test.moc"
