/*
 * Pins down how ControlArray hands out indices and when it destroys elements. Index 0 gives the
 * template, other elements come from the factory on Load, and Unload empties the slot at once but
 * leaves the object alive until its deferred delete is processed.
 */
#include "platform/runtime/control_array.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>

namespace {

// Q_OBJECT in a .cpp file needs the generated .moc included at the end, or the signal has no
// definition.
class Element : public QObject {
    Q_OBJECT
public:
    explicit Element(int index) : index(index) {}
    int index;
    void finish() { emit finished(index); }
signals:
    void finished(int index);
};

} // namespace

TEST(RuntimeControlArray, TemplateIsNeverASlot)
{
    Element templ(0);
    ControlArray<Element> array(&templ, [](int i) { return new Element(i); });
    EXPECT_EQ(array[0], &templ);
    EXPECT_FALSE(array.Load(0));
    EXPECT_FALSE(array.Load(-1));
    EXPECT_FALSE(array.IsLoaded(0));
    EXPECT_TRUE(array.Load(3));
    EXPECT_FALSE(array.Load(3));
    EXPECT_TRUE(array.IsLoaded(3));
    EXPECT_EQ(array[3]->index, 3);
    EXPECT_EQ(array[2], nullptr);
    // The template is reachable as array[0] but is not counted.
    EXPECT_EQ(array.Count(), 1);
    EXPECT_FALSE(array.Unload(2));
}

TEST(RuntimeControlArray, UnloadInsideOwnSignalKeepsElementUsable)
{
    ControlArray<Element> array(nullptr, [](int i) { return new Element(i); });
    ASSERT_TRUE(array.Load(1));
    ASSERT_TRUE(array.Load(2));
    QPointer<Element> first = array[1];
    bool seenUnloaded = false;
    int indexAfterUnload = -1;
    // Sender and receiver are in one thread, so the lambda runs inside finish() and Unload is
    // called while the element is still emitting.
    QObject::connect(first, &Element::finished, first, [&](int index) {
        EXPECT_TRUE(array.Unload(index));
        // Gone for the array at once...
        seenUnloaded = !array.IsLoaded(index) && array[index] == nullptr && array.IndexOf(first) == -1;
        // ...but the object that raised the signal is still alive.
        indexAfterUnload = first->index;
    });
    first->finish();
    EXPECT_TRUE(seenUnloaded);
    EXPECT_EQ(indexAfterUnload, 1);
    EXPECT_FALSE(first.isNull());
    // The slot can be taken again before the old object is gone.
    EXPECT_TRUE(array.Load(1));
    EXPECT_NE(array[1], first.data());
    // No event loop runs here, so the pending delete is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(array.Count(), 2);
    // Indices come back in ascending order, although 1 was loaded again after 2.
    std::vector<int> expected{1, 2};
    EXPECT_EQ(array.LoadedIndices(), expected);
}

#include "runtime_control_array_test.moc"
