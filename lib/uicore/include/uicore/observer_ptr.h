// Non-owning pointers that become null when their object is destroyed. Elements and
// event listeners derive from EnableObserverPtr so that event dispatch never calls a
// destroyed listener or walks into a destroyed element.
#pragma once

#include <memory>

namespace Rml {

namespace detail {
struct ObserverBlock {
    void* pointer = nullptr;
};
}  // namespace detail

template <typename T>
class ObserverPtr {
public:
    ObserverPtr() = default;
    explicit ObserverPtr(std::shared_ptr<detail::ObserverBlock> block) : block_(std::move(block)) {}
    T* get() const { return block_ ? static_cast<T*>(block_->pointer) : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const ObserverPtr& o) const { return get() == o.get(); }

private:
    std::shared_ptr<detail::ObserverBlock> block_;
};

template <typename T>
class EnableObserverPtr {
public:
    ObserverPtr<T> GetObserverPtr() const {
        if (!block_) {
            block_ = std::make_shared<detail::ObserverBlock>();
            block_->pointer = static_cast<T*>(const_cast<EnableObserverPtr*>(this));
        }
        return ObserverPtr<T>(block_);
    }

protected:
    EnableObserverPtr() = default;
    EnableObserverPtr(const EnableObserverPtr&) {}
    EnableObserverPtr& operator=(const EnableObserverPtr&) { return *this; }
    ~EnableObserverPtr() {
        if (block_) block_->pointer = nullptr;
    }

private:
    mutable std::shared_ptr<detail::ObserverBlock> block_;
};

}  // namespace Rml
