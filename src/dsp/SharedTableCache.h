#pragma once

#include <map>
#include <memory>
#include <mutex>

/** Read-only tables shared by every user of the same key, alive while one of them holds it. Tables are
    taken and built off the audio thread, under the cache's lock; the audio thread only reads them. */
template <typename Key, typename Table>
class SharedTableCache
{
public:
    /** The table for key; make() builds it when none is alive. */
    template <typename Make>
    std::shared_ptr<const Table> get (const Key& key, Make&& make)
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (auto found = tables[key].lock())
            return found;

        for (auto it = tables.begin(); it != tables.end();)
            it = it->second.expired() ? tables.erase (it) : std::next (it);

        std::shared_ptr<const Table> table = make();
        tables[key] = table;
        return table;
    }

    /** Tables alive now. */
    int getNumAlive()
    {
        const std::lock_guard<std::mutex> guard (lock);
        int alive = 0;
        for (const auto& entry : tables)
            alive += entry.second.expired() ? 0 : 1;
        return alive;
    }

private:
    std::mutex lock;
    std::map<Key, std::weak_ptr<const Table>> tables;
};
