/*
 * Keeps one lookup table from help keys to manual pages and makes the keys used to search it.
 * load_help_index adds one manual's lines to the table, so it has to run for a manual before
 * help_page_of can answer for it, and clear_help_index empties the table for all manuals at once.
 * The other functions leave the table alone: help_topic_key turns free text into a key with a
 * leading underscore, while key_help_topic gives the topic of a key code, which serves as a key
 * just as it stands.
 */
#include "console/setup/help_index.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <QTextStream>
#include <cctype>

#include "core/input/console_log.h"

namespace {

// Key text (manual/key) to page text (manual/page or manual/page#anchor).
QHash<QString, QString> help_index;

// Both ends belong to the range: {16, 19} covers the codes 16, 17, 18 and 19.
struct TopicRange {
    uint16_t first, last;
    const char* topic;
};

// The ranges do not overlap, so their order does not change a lookup. Codes in the gaps, such as
// 163 or 290, have no topic.
const TopicRange key_topic_table[] = {
    {1, 1, "buttonshift"},         {2, 2, "buttonctrl"},          {8, 8, "buttonbackspace"},
    {13, 13, "buttonenter"},       {16, 19, "buttoncursor"},      {24, 27, "buttoncursor"},
    {42, 42, "buttonmult"},        {43, 43, "buttonplus"},        {45, 45, "buttonminus"},
    {46, 46, "buttondot"},         {47, 47, "buttondiv"},         {48, 57, "buttonnumeric"},
    {160, 160, "buttonthru"},      {161, 161, "buttonfull"},      {162, 162, "buttonat"},
    {164, 164, "buttonselect"},    {165, 165, "buttonassign"},    {167, 167, "buttonclear"},
    {169, 169, "buttoncopy"},      {170, 170, "buttonupdate"},    {171, 171, "buttonremove"},
    {172, 172, "buttonset"},       {173, 173, "buttonmove"},      {174, 174, "buttoninclude"},
    {175, 175, "buttonrecord"},    {176, 176, "buttonlocate"},    {177, 177, "buttonfan"},
    {178, 178, "buttonoddeven"},   {179, 179, "buttonsingle"},    {180, 180, "buttonall"},
    {181, 181, "buttonnexthead"},  {182, 182, "buttonprevhead"},  {183, 183, "buttonnextwin"},
    {184, 184, "buttonext"},       {185, 185, "buttonsize"},      {186, 186, "buttonclose"},
    {187, 187, "buttonmax"},       {188, 188, "buttonmin"},       {192, 192, "buttongroup"},
    {193, 193, "buttonintensity"}, {194, 194, "buttonfocus"},     {195, 195, "buttoncolour"},
    {196, 196, "buttonbeam"},      {197, 197, "buttoncue"},       {198, 198, "buttonblind"},
    {199, 199, "buttoncontrol"},   {200, 200, "buttonmacro"},     {201, 201, "buttonhelp"},
    {203, 203, "buttonpage"},      {204, 204, "buttonstackstore"}, {205, 205, "buttoncuestore"},
    {206, 206, "buttoncue"},       {208, 208, "buttonprog"},      {209, 209, "buttonoutputs"},
    {210, 210, "buttonfx"},        {211, 211, "buttonpatch"},     {212, 212, "buttonplayback"},
    {213, 213, "buttoncuestack"},  {214, 214, "buttonrelease"},   {215, 215, "buttonhighlight"},
    {216, 216, "buttonpgleft"},    {217, 217, "buttonpgright"},   {218, 218, "buttonaddswap"},
    {219, 219, "buttonfastforward"}, {220, 220, "buttonfastback"}, {256, 265, "buttonflash"},
    {266, 275, "buttonpause"},     {276, 285, "buttongo"},        {286, 286, "buttonmanualgo"},
    {287, 287, "buttonmanualpause"}, {288, 288, "buttongrandflash"}, {289, 289, "buttonsubflash"},
    {291, 291, "buttonprevpage"},  {293, 293, "buttonnextpage"},  {294, 294, "buttondbo"},
    {295, 304, "buttonselpb"},     {305, 316, "buttontopsoft"},   {317, 324, "buttonsidesoft"},
    {336, 347, "buttonflash"},     {348, 359, "buttongo"},        {360, 371, "buttonflash"},
    {372, 395, "buttonselpb"},     {396, 396, "buttonprevpage"},  {397, 397, "buttonnextpage"},
    {398, 398, "buttonprevpage"},  {399, 399, "buttonnextpage"},
};

}  // namespace

// Decided for each manual by itself, so one can come from the working folder while another is the
// carried copy. The result leaves the manual's name off; callers append it.
QString manual_folder(const QString& manual) {
    const QString installed = QDir::current().absoluteFilePath(QStringLiteral("manual"));
    if (QFileInfo(installed + "/" + manual).isDir()) return installed;
    return QStringLiteral(":/manual");
}

void load_help_index(const QString& manual) {
    QHash<QString, QString>& table = help_index;
    QFile file(QStringLiteral("%1/%2/index.idx").arg(manual_folder(manual), manual));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&file);
        while (!in.atEnd()) {
            // Two fields are page and key, and the key doubles as the anchor. With three, the last
            // is the key, the middle one is not used and the page gets no anchor. Lines with
            // another number of fields or an empty key are skipped, and a repeated key keeps the
            // page of its later line.
            const QStringList fields = in.readLine().split(QLatin1Char('\t'));
            if (fields.size() == 2 && !fields[1].isEmpty())
                table.insert(manual + "/" + fields[1], manual + "/" + fields[0] + "#" + fields[1]);
            else if (fields.size() == 3 && !fields[2].isEmpty())
                table.insert(manual + "/" + fields[2], manual + "/" + fields[0]);
        }
    } else {
        log_printf("Failed to open %s/index.idx", manual.toUtf8().constData());
    }
    // Set after the file's lines, so a "_contents" key in the index cannot replace it.
    table.insert(manual + "/_contents", manual + "/index.html");
}

QString help_page_of(const QString& key) { return help_index.value(key); }

void clear_help_index() { help_index.clear(); }

// "Cue / Stack (A)" becomes "_cue_stack_a": the blank after "Cue" adds an underscore, and the
// slash and blank behind it add none because the key already ends in one. A null or empty topic
// gives just "_".
QString help_topic_key(const char* topic) {
    std::string key = "_";
    for (const char* p = topic ? topic : ""; *p && key.size() < 199; ++p) {
        const char c = *p;
        if (c == '/' || c == ' ') {
            if (key.back() != '_') key += '_';
        } else if (c == '(' || c == ')' || c == '+' || c == ',' || c == '@') {
            continue;
        } else {
            key += char(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return QString::fromUtf8(key.c_str());
}

const char* key_help_topic(uint32_t code) {
    for (const TopicRange& r : key_topic_table)
        if (code >= r.first && code <= r.last) return r.topic;
    return "";
}
