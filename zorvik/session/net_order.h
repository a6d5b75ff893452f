// The order of nets by name that people reading a netlist expect.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "zorvik/design/design.h"
#include "run/memory/large_pages.h"
#include "run/format/netlist_words.h"

namespace zorvik {

// Natural order, the netlist format's own (run/format/netlist_words.h).
using ::NaturalLess;

// A text whose byte order is the natural order of `name`: bytes stay as they
// are, and each digit run becomes its length class, its digits without
// leading zeros and the count of those zeros, so that plain comparison of two
// keys agrees with NaturalLess of the names.
std::string NaturalKey(std::string_view name);

// Net indices in natural order of their names: the k-th net in order is
// design.nets[order[k]]. Empty until made by SortedNetOrder.
class NetOrder {
public:
    NetOrder() = default;
    NetOrder(std::unique_ptr<LargeBuffer> block, const uint32_t* order, size_t size)
        : block_(std::move(block)), order_(order), size_(size) {}
    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
    uint32_t operator[](size_t k) const { return order_[k]; }

private:
    std::unique_ptr<LargeBuffer> block_;  // holds the order and the sort's scratch
    const uint32_t* order_ = nullptr;
    size_t size_ = 0;
};

// Sorts the nets by name; equal names keep file order.
NetOrder SortedNetOrder(const Design& design);

}  // namespace zorvik
