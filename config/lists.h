// The two lists of the configuration: nodes, their freeing, and appending
// at the tail in constant time (a configuration may hold tens of thousands
// of bindings, so nothing walks a list to find its end).
#pragma once
#include "config/config.h"
#include "platform/memory.h"

// Frees every override, then every binding with its four texts, and the
// bindings kept for reuse; both lists become empty and both counts 0.
void free_lists(void);

// A binding list that a load replaced is kept whole, each node with its
// texts, for the next load to fill again: freeing tens of thousands of
// blocks only to take as many of the same sizes again cost a load more than
// its reading. The heaps would hold that memory anyway. keep_bindings frees
// what was kept and keeps `list`; reuse_binding hands out the first kept
// node, its texts still attached and every other field stale, or a new
// zeroed node when none is left (null when there is no room for one);
// free_kept_bindings frees what is kept.
void keep_bindings(KeyBinding *list);
KeyBinding *reuse_binding(void);
void free_kept_bindings(void);

// One node and everything it owns; a whole override list, which becomes
// empty.
void free_binding(KeyBinding *binding);
void free_override(CommandOverride *entry);
void free_override_list(CommandOverride **list);

// While `binding` is worked on, what the walk comes to next is fetched:
// `next` (the binding after it), the node after that and the texts of
// `next`; a long list would otherwise wait for memory at every text. Inline
// by force: a call that only prefetches is dropped by the compiler.
[[gnu::always_inline]] inline void fetch_binding_ahead(const KeyBinding *binding,
                                                       const KeyBinding *next)
{
    if (!next)
        return;
    heap_fetch_along(binding, next);
    heap_fetch(next->next);
    heap_fetch(next->label);
    heap_fetch(next->matchlist);
    heap_fetch(next->command_set);
    heap_fetch(next->help_text);
}

// Frees a binding's four texts and sets them to null; the node stays.
void free_binding_fields(KeyBinding *binding);

// A zeroed node from the near heap, or null when there is no room.
KeyBinding *new_binding(void);
CommandOverride *new_override(void);

// `*tail` is the next-field of the last node (or the list head when the list
// is empty); the node is linked there and `*tail` moves to its next-field.
void append_binding(KeyBinding ***tail, KeyBinding *node);
void append_override(CommandOverride ***tail, CommandOverride *node);
