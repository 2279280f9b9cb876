// The manuals the programs carry for HELP: every link, picture and style sheet of every page
// reaches a page or file that is there (and an anchor on it), every help-index line names a page
// and anchor that exist, every file of resources/manual is carried, and the window titles and
// key names a page gives are ones the console has.
#include "resources/console_resources.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QUrl>

namespace {

const QString carried = QStringLiteral(":/manual");
const QString source_manual = QStringLiteral(CORVANE_SOURCE_DIR "/resources/manual");

QString read_text(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
}

// The files below a folder, as paths relative to it.
QStringList files_below(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

QStringList carried_pages() {
    QStringList pages;
    for (const QString& f : files_below(carried))
        if (f.endsWith(QLatin1String(".html"))) pages << f;
    return pages;
}

QSet<QString> anchors_of(const QString& html) {
    QSet<QString> names;
    static const QRegularExpression anchor(QStringLiteral("<a\\s+name=\"([^\"]*)\""));
    for (auto m = anchor.globalMatch(html); m.hasNext();) names.insert(m.next().captured(1));
    return names;
}

// Every href and src of a page, and the whole tags the texts of which the console must know.
QStringList references_of(const QString& html) {
    QStringList refs;
    static const QRegularExpression reference(QStringLiteral("\\b(?:href|src)\\s*=\\s*\"([^\"]*)\""));
    for (auto m = reference.globalMatch(html); m.hasNext();) refs << m.next().captured(1);
    return refs;
}

QStringList texts_of(const QString& html, const QString& open_tag, const QString& close_tag) {
    QStringList texts;
    const QRegularExpression tag(QRegularExpression::escape(open_tag) + "(.*?)" + QRegularExpression::escape(close_tag),
                                 QRegularExpression::DotMatchesEverythingOption);
    for (auto m = tag.globalMatch(html); m.hasNext();) texts << m.next().captured(1).simplified();
    return texts;
}

// The quoted texts of the console's sources, upper-cased: window titles and key legends.
QSet<QString> quoted_texts(const QStringList& files) {
    QSet<QString> texts;
    static const QRegularExpression literal(QStringLiteral("\"([^\"\\\\]*)\""));
    for (const QString& f : files) {
        const QString code = read_text(QStringLiteral(CORVANE_SOURCE_DIR "/") + f);
        EXPECT_FALSE(code.isEmpty()) << f.toStdString();
        for (auto m = literal.globalMatch(code); m.hasNext();) texts.insert(m.next().captured(1).toUpper());
    }
    return texts;
}

QStringList source_files_below(const QString& folder) {
    QStringList files;
    QDirIterator it(QStringLiteral(CORVANE_SOURCE_DIR "/") + folder, {"*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.contains(QLatin1String("/tests/")))
            files << QDir(QStringLiteral(CORVANE_SOURCE_DIR)).relativeFilePath(path);
    }
    return files;
}

class ShippedManual : public ::testing::Test {
protected:
    void SetUp() override { load_console_resources(); }
};

TEST_F(ShippedManual, EveryFileOfTheManualFolderIsCarried) {
    QStringList in_tree = files_below(source_manual);
    in_tree.removeAll(QStringLiteral("manual.qrc"));
    ASSERT_FALSE(in_tree.isEmpty());
    EXPECT_EQ(files_below(carried).join('\n').toStdString(), in_tree.join('\n').toStdString());
    for (const char* manual : {"corvane", "stelmar", "quillon"}) {
        EXPECT_TRUE(QFileInfo(carried + "/" + manual + "/index.html").isFile()) << manual;
        EXPECT_TRUE(QFileInfo(carried + "/" + manual + "/index.idx").isFile()) << manual;
    }
}

TEST_F(ShippedManual, EveryLinkPictureAndStyleSheetReachesWhatIsThere) {
    const QStringList pages = carried_pages();
    ASSERT_GE(pages.size(), 3);
    int followed = 0;
    for (const QString& page : pages) {
        const QString html = read_text(carried + "/" + page);
        ASSERT_FALSE(html.isEmpty()) << page.toStdString();
        const QString folder = QFileInfo(carried + "/" + page).absolutePath();
        for (const QString& ref : references_of(html)) {
            const std::string where = page.toStdString() + ": " + ref.toStdString();
            const QUrl url(ref);
            // The browser is inside the console: nothing outside the manuals can be opened from it.
            EXPECT_TRUE(url.scheme().isEmpty()) << where;
            const QString file = url.path().isEmpty() ? carried + "/" + page : QDir::cleanPath(folder + "/" + url.path());
            if (!file.startsWith(carried + "/") || !QFileInfo(file).isFile()) {
                ADD_FAILURE() << "nothing there: " << where;
                continue;
            }
            if (url.hasFragment()) {
                EXPECT_TRUE(anchors_of(read_text(file)).contains(url.fragment())) << where;
            }
            if (file.endsWith(QLatin1String(".png"))) {
                EXPECT_FALSE(QImage(file).isNull()) << where;
            }
            ++followed;
        }
    }
    EXPECT_GT(followed, 0);
}

TEST_F(ShippedManual, EveryHelpIndexLineNamesAPageAndAnchorThatExist) {
    for (const char* manual : {"corvane", "stelmar", "quillon"}) {
        const QString folder = carried + "/" + manual;
        const QStringList lines = read_text(folder + "/index.idx").split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            const std::string where = std::string(manual) + ": " + line.toStdString();
            ASSERT_TRUE(fields.size() == 2 || fields.size() == 3) << where;
            const QString page = folder + "/" + fields[0];
            ASSERT_TRUE(QFileInfo(page).isFile()) << where;
            // A two-field line's key is the name of an anchor on the page.
            if (fields.size() == 2) {
                EXPECT_TRUE(anchors_of(read_text(page)).contains(fields[1])) << where;
            }
        }
    }
    // The keys the HELP window's own buttons open.
    const QString corvane = read_text(carried + "/corvane/index.idx");
    for (const char* key : {"\t_quick_start\n", "\t_corvane_on_windows\n", "\tbuttonhelp\n"})
        EXPECT_TRUE(corvane.contains(QLatin1String(key))) << key;
}

// Window titles are written <b class="window">TITLE</b>, keys <kbd>KEY</kbd> (CTRL+S for a
// shortcut): each must be a text of the console's windows and panel.
TEST_F(ShippedManual, TheWindowsAndKeysThePagesNameAreTheConsoles) {
    QStringList window_sources = source_files_below(QStringLiteral("console"));
    window_sources << source_files_below(QStringLiteral("vis"));
    window_sources << source_files_below(QStringLiteral("hosted"));
    const QSet<QString> window_texts = quoted_texts(window_sources);
    const QSet<QString> key_texts =
        quoted_texts({QStringLiteral("core/input/key_layouts.cpp"), QStringLiteral("console/shell/panel_layouts.cpp")});
    int named = 0;
    for (const QString& page : carried_pages()) {
        const QString html = read_text(carried + "/" + page);
        for (const QString& title : texts_of(html, QStringLiteral("<b class=\"window\">"), QStringLiteral("</b>"))) {
            // A title the window adds to ("STAGE PLOT : <plot> - <selection>") counts by its fixed part.
            bool known = window_texts.contains(title);
            for (auto it = window_texts.cbegin(); !known && it != window_texts.cend(); ++it)
                known = it->startsWith(title + ":") || it->startsWith(title + " :") || it->startsWith(title + " (");
            EXPECT_TRUE(known) << page.toStdString() << ": window " << title.toStdString();
            ++named;
        }
        for (const QString& key : texts_of(html, QStringLiteral("<kbd>"), QStringLiteral("</kbd>"))) {
            for (const QString& part : key.split(QLatin1Char('+'))) {
                const bool letter = part.size() == 1 && part[0].isLetterOrNumber();
                EXPECT_TRUE(letter || key_texts.contains(part.toUpper())) << page.toStdString() << ": key " << key.toStdString();
            }
            ++named;
        }
    }
    EXPECT_GT(named, 0);
}

}  // namespace
