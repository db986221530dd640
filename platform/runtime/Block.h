#pragma once

#include "RTObject.h"
#include "Ref.h"

#include <functional>
#include <utility>

template <typename Signature> class Block;

// A reference-counted callable. A block handed to a call is lent for that call; copy() gives the
// receiver a reference of its own that outlives the call. What the block captured is destroyed with
// the block, when its last reference is released, on the thread of that release. Calling a block
// neither takes nor drops a reference. Any thread may call a block; what it does there is the
// business of whoever made it.
template <typename R, typename... A> class Block<R(A...)> : public RTObject {
public:
    using Function = std::function<R(A...)>;

    static Ref<Block> create(Function function) { return adoptRef(*new Block(std::move(function))); }

    // A reference of the caller's own to this block.
    Ref<Block> copy() const { return Ref<Block>(const_cast<Block&>(*this)); }

    R operator()(A... arguments) const { return m_function(std::forward<A>(arguments)...); }

private:
    explicit Block(Function function)
        : m_function(std::move(function))
    {
    }

    Function m_function;
};
