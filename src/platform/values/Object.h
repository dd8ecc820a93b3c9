// The reference-counted base of every value kind that is shared by handle (arrays, dictionaries,
// attributed strings, file wrappers, fonts, colours, ...), and the intrusive pointer that holds it.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace ziv {

class ArchiveWriter;
class Object;
template<class T> class Ref;

// Remembers what a deep copy already copied, so that an object reached twice is copied once and
// the copy keeps the original's sharing (and its cycles).
class CopyMemo {
public:
    Object* find(const Object* original) const
    {
        auto it = _copies.find(original);
        return it == _copies.end() ? nullptr : it->second;
    }
    void remember(const Object* original, Object* copy) { _copies.emplace(original, copy); }

private:
    std::unordered_map<const Object*, Object*> _copies;
};

class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    // The name under which the archiver writes this kind; also shown by descriptions.
    virtual QString className() const = 0;
    // A copy that shares nothing mutable with this object. Immutable kinds may answer themselves.
    virtual Ref<Object> deepCopy(CopyMemo& memo) const = 0;
    virtual bool isEqual(const Object& other) const = 0;
    // Writes the body; the archiver has written the class name and handles sharing.
    virtual void encode(ArchiveWriter& writer) const = 0;
    virtual QString description() const;

    // The platform distinguished mutable from immutable objects, and some callers only touch
    // mutable ones; the flag carries that distinction without enforcing it.
    bool isMutable() const { return _mutable; }
    void setMutable(bool value) { _mutable = value; }

    void retain() const { _refs.fetch_add(1, std::memory_order_relaxed); }
    void release() const
    {
        if (_refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int referenceCount() const { return _refs.load(std::memory_order_relaxed); }

private:
    mutable std::atomic<int> _refs {0};
    bool _mutable = true;
};

// Intrusive strong reference. Two Refs to one object see the same object.
template<class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) { }
    explicit Ref(T* object)
        : _p(object)
    {
        if (_p)
            _p->retain();
    }
    Ref(const Ref& other)
        : _p(other._p)
    {
        if (_p)
            _p->retain();
    }
    Ref(Ref&& other) noexcept
        : _p(std::exchange(other._p, nullptr))
    {
    }
    template<class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other)
        : Ref(static_cast<T*>(other.get()))
    {
    }
    ~Ref()
    {
        if (_p)
            _p->release();
    }
    Ref& operator=(const Ref& other)
    {
        Ref(other).swap(*this);
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept
    {
        Ref(std::move(other)).swap(*this);
        return *this;
    }
    void swap(Ref& other) noexcept { std::swap(_p, other._p); }

    T* get() const { return _p; }
    T* operator->() const { return _p; }
    T& operator*() const { return *_p; }
    explicit operator bool() const { return _p != nullptr; }
    bool operator==(const Ref& other) const { return _p == other._p; }
    bool operator==(std::nullptr_t) const { return _p == nullptr; }

private:
    T* _p = nullptr;
};

template<class T, class... Args> Ref<T> makeRef(Args&&... args)
{
    return Ref<T>(new T(std::forward<Args>(args)...));
}

// A checked downcast: null when the object is not a T.
template<class T> Ref<T> refCast(const Ref<Object>& object)
{
    return Ref<T>(dynamic_cast<T*>(object.get()));
}

} // namespace ziv
