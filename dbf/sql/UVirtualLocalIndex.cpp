#include "UVirtualLocalIndex.h"

#include <algorithm>
#include <cmath>

#include "UDrvVirtualData.h"

TVirtualLocalIndex::TVirtualLocalIndex(TVirtualData* data, size_t capacity) : data_(data) {
    items_.reserve(capacity);
}

void TVirtualLocalIndex::RemoveItem(const void* item) {
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it != items_.end()) items_.erase(it);
}

void TVirtualLocalIndex::QuickSort(int left, int right) {
    // Hoare partition around the middle element; recursion into the smaller part keeps the
    // stack logarithmic, the larger part is handled by the loop.
    while (left < right) {
        int i = left, j = right;
        void* pivot = items_[size_t(left + (right - left) / 2)];
        while (i <= j) {
            while (CompareItems(items_[size_t(i)], pivot) < 0) ++i;
            while (CompareItems(items_[size_t(j)], pivot) > 0) --j;
            if (i <= j) {
                std::swap(items_[size_t(i)], items_[size_t(j)]);
                ++i;
                --j;
            }
        }
        if (j - left < right - i) {
            QuickSort(left, j);
            left = i;
        } else {
            QuickSort(i, right);
            right = j;
        }
    }
}

void TVirtualLocalIndex::Sort(int fieldIndex) {
    if (items_.empty()) return;
    fieldNo_ = GetFieldNo(fieldIndex);
    QuickSort(0, int(items_.size()) - 1);
    // Null keys sort first: the first item whose key compares as not null ends their run.
    firstNotNull_ = 0;
    while (size_t(firstNotNull_) < items_.size()) {
        CompareItems(items_[size_t(firstNotNull_)], items_[size_t(firstNotNull_)]);
        if (!null1_) break;
        ++firstNotNull_;
    }
}

int TVirtualLocalIndex::CompareKey(int position, TVirtualConstraint& constraint, bool convert, bool& failed) {
    failed = false;
    const TVirtualConstraintItem& item = constraint.Items[size_t(constraint.SortItem)];
    const TVirtualValue& v = item.Value;
    const void* buffer = GetItemBuffer(items_[size_t(position)]);
    if (item.ValueTyped) {
        if (IsIntegerKey()) return data_->CompareBufferInt(fieldNo_, buffer, v.IntValue);
        if (IsFloatKey() || IsDateKey()) return data_->CompareBufferFloat(fieldNo_, buffer, v.FloatValue);
        const std::string& text = v.ValueType == vvAnsiText ? v.AnsiValue : v.WideValue;
        if (IsAnsiStringKey()) return data_->CompareBufferAnsiString(fieldNo_, buffer, text);
        if (IsWideStringKey()) return data_->CompareBufferWideString(fieldNo_, buffer, text);
        return data_->CompareBufferVariant(fieldNo_, buffer, v.Value);
    }
    if (!convert) return data_->CompareBufferVariant(fieldNo_, buffer, v.Value);
    TFieldVariant converted;
    if (!data_->ConvertConstraintValue(item.FieldIndex, v, converted)) {
        failed = true;
        return -2;
    }
    return data_->CompareBufferVariant(fieldNo_, buffer, converted);
}

namespace {
bool IsMatch(int c, uint8_t op) {
    if (c == -2) return false;
    return OperationHolds(c, op) && op != voNotEqual;
}
}  // namespace

int TVirtualLocalIndex::FindFirst(TVirtualConstraint& constraint) {
    if (constraint.SortItem < 0 || size_t(constraint.SortItem) >= constraint.Items.size()) return -1;
    const TVirtualConstraintItem& item = constraint.Items[size_t(constraint.SortItem)];
    if (item.Value.ValueType == vvNull || item.FieldIndex < 0) return -1;
    fieldNo_ = GetFieldNo(data_->Fields().at(size_t(item.FieldIndex)).ActualFieldNo);
    const uint8_t op = item.Operation;
    int result = -1;
    int lo = firstNotNull_, hi = int(items_.size()) - 1;
    while (lo <= hi) {
        int found = -1;
        int a = lo, b = hi;
        while (a <= b) {
            const int mid = a + (b - a) / 2;
            bool failed = false;
            const int c = CompareKey(mid, constraint, true, failed);
            if (failed || c == -2) return -1;
            if (IsMatch(c, op)) {
                found = mid;
                break;
            }
            if (c < 0 || (op == voGreater && c == 0)) a = mid + 1;  // key below the value
            else b = mid - 1;
        }
        if (found < 0) break;
        result = found;
        constraint.Position = found;
        // Look for an earlier match in the lower half below the one found.
        lo = std::max(int(std::lrint((found - 1) / 2.0)), firstNotNull_);
        hi = found - 1;
    }
    return result;
}

int TVirtualLocalIndex::FindNext(int position, TVirtualConstraint& constraint) {
    constraint.Position = -1;
    if (position < 0 || size_t(position) >= items_.size()) return -1;
    if (constraint.SortItem < 0 || size_t(constraint.SortItem) >= constraint.Items.size()) return -1;
    const TVirtualConstraintItem& item = constraint.Items[size_t(constraint.SortItem)];
    if (item.Value.ValueType == vvNull) return -1;
    bool failed = false;
    const int c = CompareKey(position, constraint, false, failed);
    constraint.Position = position;
    return IsMatch(c, item.Operation) ? position : -1;
}
