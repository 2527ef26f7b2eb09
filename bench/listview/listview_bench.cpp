// The list view's model against a plain std::vector + std::unordered_map doing the same
// work on 100,000 rows: add, find every key, remove every second row, find again, sort by a
// column, find again. Prints the ratio of the median times model / reference (target: at most 3).
// A second figure shows the whole widget (view attached, shown offscreen) with selecting and
// scrolling added, against the same reference.
#include "platform/controls/list_view.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kRows = 100000;
constexpr int kSortColumn = 2; // the type column

struct Data {
    std::vector<NewListItem> rows;
    std::vector<QString> lookupOrder;
};

const Data &data()
{
    static const Data d = [] {
        Data out;
        std::mt19937 rng(12345);
        const QStringList types{"MP3", "WMA", "ape", "Ogg", "rm", "wmv", "mp4", "flac"};
        out.rows.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            NewListItem item;
            item.key = QStringLiteral("/home/user/音乐/folder%1/song %2.mp3").arg(rng() % 500).arg(i, 6, 10, QLatin1Char('0'));
            item.text = QStringLiteral("song %1.mp3").arg(i, 6, 10, QLatin1Char('0'));
            item.subItems = {QStringLiteral("%1").arg(rng() % 100000, 12, 10, QLatin1Char('0')) + QStringLiteral(".000"),
                             types[int(rng() % unsigned(types.size()))]};
            item.tag = i;
            out.rows.push_back(std::move(item));
        }
        for (const NewListItem &r : out.rows)
            out.lookupOrder.push_back(r.key);
        std::shuffle(out.lookupOrder.begin(), out.lookupOrder.end(), rng);
        return out;
    }();
    return d;
}

std::vector<int> everySecondRow(int count)
{
    std::vector<int> rows;
    for (int i = 2; i <= count; i += 2)
        rows.push_back(i);
    return rows;
}

// The list's own API through its 1-based collection, items added one by one as the windows do.
int64_t runModel(ListItemCollection items)
{
    const Data &d = data();
    int64_t found = 0;
    for (const NewListItem &r : d.rows) {
        ListItem it = items.Add(r.key, r.text);
        it.setSubItems(1, r.subItems[0]);
        it.setSubItems(2, r.subItems[1]);
        it.setTag(r.tag);
    }
    for (const QString &k : d.lookupOrder)
        found += items.IndexOf(k);
    items.RemoveMany(everySecondRow(items.Count()));
    for (const QString &k : d.lookupOrder)
        found += items.IndexOf(k);
    return found;
}

int64_t modelWork()
{
    ListViewModel model;
    ListItemCollection items(&model);
    int64_t found = runModel(items);
    model.sort(kSortColumn, Qt::AscendingOrder);
    for (const QString &k : data().lookupOrder)
        found += items.IndexOf(k);
    return found;
}

void BM_ListViewModel(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(modelWork());
}

// The same work on a plain vector of rows with a key -> position map.
struct PlainRow {
    QString key;
    QString text;
    QStringList subItems;
    QVariant tag;
    QColor foreColor;
    QString smallIcon;
    bool selected = false;
};

int64_t referenceWork()
{
    const Data &d = data();
    {
        std::vector<PlainRow> rows;
        std::unordered_map<QString, size_t> byKey;
        rows.reserve(d.rows.size());
        byKey.reserve(d.rows.size());
        int64_t found = 0;
        for (const NewListItem &r : d.rows) {
            if (byKey.count(r.key))
                continue;
            byKey.emplace(r.key, rows.size());
            PlainRow row;
            row.key = r.key;
            row.text = r.text;
            row.subItems.resize(2);
            row.subItems[0] = r.subItems[0];
            row.subItems[1] = r.subItems[1];
            row.tag = r.tag;
            rows.push_back(std::move(row));
        }
        const auto findAll = [&] {
            for (const QString &k : d.lookupOrder) {
                auto it = byKey.find(k);
                found += it == byKey.end() ? 0 : int64_t(it->second) + 1;
            }
        };
        findAll();
        // Remove every second row in one pass, then renumber the map.
        size_t out = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (i % 2 == 1) {
                byKey.erase(rows[i].key);
                continue;
            }
            if (out != i)
                rows[out] = std::move(rows[i]);
            ++out;
        }
        rows.resize(out);
        for (size_t i = 0; i < rows.size(); ++i)
            byKey[rows[i].key] = i;
        findAll();
        // Sort by the column, stable and case-insensitive: order (text, position) pairs,
        // then move each row once, then renumber the map.
        std::vector<std::pair<const QString *, size_t>> order(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            order[i] = {&rows[i].subItems[kSortColumn - 1], i};
        std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) {
            return QString::compare(*a.first, *b.first, Qt::CaseInsensitive) < 0;
        });
        std::vector<PlainRow> sorted;
        sorted.reserve(rows.size());
        for (const auto &o : order)
            sorted.push_back(std::move(rows[o.second]));
        rows = std::move(sorted);
        for (size_t i = 0; i < rows.size(); ++i)
            byKey[rows[i].key] = i;
        findAll();
        return found;
    }
}

void BM_PlainReference(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(referenceWork());
}

// The widget as a window shows it: load, select every tenth row, scroll to the end, sort.
void BM_ListViewWidget(benchmark::State &state)
{
    for (auto _ : state) {
        ListView lv;
        lv.ColumnHeaders().Add(QStringLiteral("文件名"), 200);
        lv.ColumnHeaders().Add(QStringLiteral("大小(KB)"), 100);
        lv.ColumnHeaders().Add(QStringLiteral("类型"), 60);
        lv.setMultiSelect(true);
        lv.resize(800, 600);
        lv.show();
        int64_t found = runModel(lv.ListItems());
        QCoreApplication::processEvents();
        auto items = lv.ListItems();
        for (int i = 1; i <= items.Count(); i += 10)
            items.Item(i).setSelected(true);
        lv.Refresh();
        lv.scrollToBottom();
        QCoreApplication::processEvents();
        lv.SortBy(kSortColumn, Qt::AscendingOrder);
        QCoreApplication::processEvents();
        for (const QString &k : data().lookupOrder)
            found += items.IndexOf(k);
        benchmark::DoNotOptimize(found);
    }
}

// Medians of a few repetitions: the machines that run this are often shared.
BENCHMARK(BM_PlainReference)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ListViewModel)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ListViewWidget)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Keeps each benchmark's time per iteration so the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            if (run.iterations > 0 && (!aggregate || run.aggregate_name == "median"))
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    data();
    // Both sides must have found the same rows at the same places.
    const int64_t model = modelWork();
    const int64_t reference = referenceWork();
    if (model != reference) {
        std::fprintf(stderr, "the model and the reference disagree: %lld != %lld\n", (long long)model, (long long)reference);
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double referenceTime = reporter.times["BM_PlainReference"];
    if (referenceTime > 0) {
        for (const char *name : {"BM_ListViewModel", "BM_ListViewWidget"}) {
            auto it = reporter.times.find(name);
            if (it != reporter.times.end())
                std::printf("%s / BM_PlainReference = %.2fx\n", name, it->second / referenceTime);
        }
    }
    benchmark::Shutdown();
    return 0;
}
