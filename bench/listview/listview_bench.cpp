// The list view's model against a plain std::vector + QHash doing the same
// work on 100,000 rows: add, find every key, remove every second row, find again, sort by a
// column, find again. Prints the ratio of the median times model / reference (target: at most 3).
// A second figure shows the whole widget (view attached, shown offscreen) with selecting and
// scrolling added, against a plain QTreeView (no root decoration, rows of one height: Qt's
// fast list of many rows) over a minimal table model doing the same steps on the same rows.
#include "platform/controls/list_view.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QAbstractTableModel>
#include <QHash>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeView>

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <map>
#include <random>
#include <string>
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

// The same work the simplest fast way: a plain vector of rows with a key -> position hash,
// the sort on case-folded texts made once per row.
struct PlainRow {
    QString key;
    QString text;
    ListSubItems subItems;   // the input's own form: copied, not converted
    QVariant tag;
    QColor foreColor;
    QString smallIcon;
    bool selected = false;
};

// Removes every second row in one pass, then renumbers the map.
void removeEverySecondRow(std::vector<PlainRow> &rows, QHash<QString, size_t> &byKey)
{
    size_t out = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i % 2 == 1) {
            byKey.remove(rows[i].key);
            continue;
        }
        if (out != i)
            rows[out] = std::move(rows[i]);
        ++out;
    }
    rows.resize(out);
    for (size_t i = 0; i < rows.size(); ++i)
        byKey[rows[i].key] = i;
}

int64_t referenceWork()
{
    const Data &d = data();
    {
        std::vector<PlainRow> rows;
        QHash<QString, size_t> byKey;
        rows.reserve(d.rows.size());
        byKey.reserve(qsizetype(d.rows.size()));
        int64_t found = 0;
        for (const NewListItem &r : d.rows) {
            if (byKey.contains(r.key))
                continue;
            byKey.insert(r.key, rows.size());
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
                auto it = byKey.constFind(k);
                found += it == byKey.cend() ? 0 : int64_t(*it) + 1;
            }
        };
        findAll();
        removeEverySecondRow(rows, byKey);
        findAll();
        // Sort by the column, stable and case-insensitive: order (folded text, position)
        // pairs, then move each row once, then renumber the map.
        std::vector<std::pair<QString, size_t>> order(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            order[i] = {rows[i].subItems[kSortColumn - 1].toCaseFolded(), i};
        std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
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

// The widget's reference: a minimal table model (rows in a vector, a key -> row hash) under a
// plain QTreeView laid out as a list, doing the widget's steps the simplest fast way: add the rows in one
// insertion (the list's model also tells its view of added rows once), find, remove every second row,
// find, select every tenth row, scroll to the end, sort by the column, find.
class PlainTableModel : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const PlainRow &r = m_rows[size_t(index.row())];
        return index.column() == 0 ? r.text : r.subItems.value(index.column() - 1);
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const QString captions[] = {QStringLiteral("文件名"), QStringLiteral("大小(KB)"), QStringLiteral("类型")};
        return captions[section];
    }
    // The rows go in as one insertion, told the view once: the simplest fast way to load.
    void addAll(const std::vector<NewListItem> &items)
    {
        std::vector<PlainRow> added;
        added.reserve(items.size());
        m_byKey.reserve(qsizetype(m_rows.size() + items.size()));
        for (const NewListItem &item : items) {
            if (m_byKey.contains(item.key))
                continue;
            m_byKey.insert(item.key, m_rows.size() + added.size());
            PlainRow r;
            r.key = item.key;
            r.text = item.text;
            r.subItems = item.subItems;
            r.tag = item.tag;
            added.push_back(std::move(r));
        }
        if (added.empty())
            return;
        const int first = int(m_rows.size());
        beginInsertRows({}, first, first + int(added.size()) - 1);
        std::move(added.begin(), added.end(), std::back_inserter(m_rows));
        endInsertRows();
    }
    int64_t indexOf(const QString &key) const
    {
        auto it = m_byKey.constFind(key);
        return it == m_byKey.cend() ? 0 : int64_t(*it) + 1;
    }
    void removeEverySecond()
    {
        beginResetModel();
        removeEverySecondRow(m_rows, m_byKey);
        endResetModel();
    }
    void sortBy(int column)
    {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        std::vector<QString> folded(m_rows.size());
        for (size_t i = 0; i < folded.size(); ++i)
            folded[i] = m_rows[i].subItems[column - 1].toCaseFolded();
        std::vector<size_t> order(m_rows.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return folded[a] < folded[b]; });
        std::vector<int> newRow(order.size());
        std::vector<PlainRow> sorted;
        sorted.reserve(m_rows.size());
        for (size_t i = 0; i < order.size(); ++i) {
            newRow[order[i]] = int(i);
            sorted.push_back(std::move(m_rows[order[i]]));
        }
        m_rows = std::move(sorted);
        renumber();
        // The selection follows its rows.
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex &i : before)
            after.append(index(newRow[size_t(i.row())], i.column()));
        changePersistentIndexList(before, after);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

private:
    void renumber()
    {
        for (size_t i = 0; i < m_rows.size(); ++i)
            m_byKey[m_rows[i].key] = i;
    }
    std::vector<PlainRow> m_rows;
    QHash<QString, size_t> m_byKey;
};

void BM_PlainTreeView(benchmark::State &state)
{
    const Data &d = data();
    for (auto _ : state) {
        PlainTableModel model;
        QTreeView view;
        view.setRootIsDecorated(false);
        view.setUniformRowHeights(true);
        view.setModel(&model);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        view.header()->resizeSection(0, 200);
        view.header()->resizeSection(1, 100);
        view.header()->resizeSection(2, 60);
        view.resize(800, 600);
        view.show();
        int64_t found = 0;
        model.addAll(d.rows);
        for (const QString &k : d.lookupOrder)
            found += model.indexOf(k);
        model.removeEverySecond();
        for (const QString &k : d.lookupOrder)
            found += model.indexOf(k);
        QCoreApplication::processEvents();
        QItemSelection selection;
        for (int i = 0; i < model.rowCount(); i += 10)
            selection.select(model.index(i, 0), model.index(i, 2));
        view.selectionModel()->select(selection, QItemSelectionModel::Select);
        view.scrollToBottom();
        QCoreApplication::processEvents();
        model.sortBy(kSortColumn);
        QCoreApplication::processEvents();
        for (const QString &k : d.lookupOrder)
            found += model.indexOf(k);
        benchmark::DoNotOptimize(found);
    }
}

// Medians of a few repetitions: the machines that run this are often shared.
BENCHMARK(BM_PlainReference)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ListViewModel)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlainTreeView)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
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
    // Each figure against the reference that does its work: the model against plain
    // containers, the widget against a plain QTreeView over a minimal model.
    for (const auto &[name, ref] : {std::pair {"BM_ListViewModel", "BM_PlainReference"},
                                    std::pair {"BM_ListViewWidget", "BM_PlainTreeView"}}) {
        const auto a = reporter.times.find(name), b = reporter.times.find(ref);
        if (a != reporter.times.end() && b != reporter.times.end() && b->second > 0)
            std::printf("%s / %s = %.2fx\n", name, ref, a->second / b->second);
    }
    benchmark::Shutdown();
    return 0;
}
