// The language lookup every soft-button line makes, over a full table, and the icon data block of
// a typical 64 x 64 icon read and written (its keystream is one SHA-1 per 20 bytes).
#include "console/windows/language_file.h"
#include "core/files/icon_files.h"
#include "core/input/setup_options.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <string>

namespace {

void BM_TranslateFullTable(benchmark::State& state) {
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    std::string text;
    for (int n = 0; n < language_max_entries; ++n) {
        const char a = char('A' + n % 26), b = char('a' + (n / 26) % 26);
        text += std::string("<uk>") + a + b + " text " + std::to_string(n) + "\n<fr>T" + std::to_string(n) + "\n";
    }
    QFile f("lang_f.txt");
    f.open(QIODevice::WriteOnly);
    f.write(text.data(), qint64(text.size()));
    f.close();
    set_setup_value(opt_country, 2);
    load_language_file();
    const char* lines[] = {"Ab text 26", "Zz nothing here", "Mq text 1000", "7 not a word"};
    size_t found = 0;
    for (auto _ : state)
        for (const char* line : lines) found += translate_text(line, 20) != line;
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * 4);
    set_setup_value(opt_country, 0);
    load_language_file();
    QDir::setCurrent(previous);
}
BENCHMARK(BM_TranslateFullTable);

void BM_IconDataRoundTrip(benchmark::State& state) {
    IconFields fields;
    fields.id = 0x2a000001;
    fields.name = "Snapshot";
    const QByteArray pictures(12000, '\x5a');   // about a 64 x 64 PNG and its selected picture
    for (auto _ : state) {
        const QByteArray block = serialize_icon_data(fields, pictures);
        IconFields back;
        QByteArray back_pictures;
        benchmark::DoNotOptimize(read_icon_data(back, block, &back_pictures));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * pictures.size() * 2);
}
BENCHMARK(BM_IconDataRoundTrip);

}  // namespace
