#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <vector>

// A control array: element 0 is the design-time template and never a slot; further
// elements are loaded and unloaded by index. An unloaded element stops existing for the
// array at once, while the object itself lives on until control returns to the event loop,
// so an element may unload itself from inside a signal it is raising.
template <class T>
class ControlArray {
public:
    using Factory = std::function<T *(int index)>;

    ControlArray(T *designTemplate, Factory factory)
        : m_template(designTemplate), m_factory(std::move(factory)) {}
    ControlArray(const ControlArray &) = delete;
    ControlArray &operator=(const ControlArray &) = delete;
    ~ControlArray()
    {
        for (auto &[index, element] : m_elements)
            if (element)
                delete element.data();
    }

    T *Template() const { return m_template; }

    // Loads a new element at index (1 and up). Fails when the index is taken or invalid.
    bool Load(int index)
    {
        if (index < 1 || IsLoaded(index) || !m_factory)
            return false;
        T *element = m_factory(index);
        if (!element)
            return false;
        m_elements[index] = element;
        return true;
    }

    // Unloads the element at index: it no longer counts as loaded, and is deleted later.
    bool Unload(int index)
    {
        auto it = m_elements.find(index);
        if (it == m_elements.end())
            return false;
        QPointer<T> element = it->second;
        m_elements.erase(it);
        if (element)
            element->deleteLater();
        return true;
    }

    bool IsLoaded(int index) const
    {
        auto it = m_elements.find(index);
        return it != m_elements.end() && !it->second.isNull();
    }

    // The element at index, the template at 0, or nullptr when not loaded.
    T *operator[](int index) const
    {
        if (index == 0)
            return m_template;
        auto it = m_elements.find(index);
        return it == m_elements.end() ? nullptr : it->second.data();
    }

    // The index of a loaded element, or -1 (also for an unloaded one).
    int IndexOf(const T *element) const
    {
        for (const auto &[index, e] : m_elements)
            if (e == element)
                return index;
        return -1;
    }

    std::vector<int> LoadedIndices() const
    {
        std::vector<int> out;
        for (const auto &[index, e] : m_elements)
            if (e)
                out.push_back(index);
        return out;
    }

    int Count() const { return int(LoadedIndices().size()); }

private:
    T *m_template;
    Factory m_factory;
    std::map<int, QPointer<T>> m_elements;
};
