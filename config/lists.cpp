// Nodes of the override and binding lists.
#include "config/lists.h"

#include <cstring>

#include "platform/memory.h"

void free_binding_fields(KeyBinding *binding)
{
    // Absent texts are null; the heap functions are not asked to free them.
    if (binding->label)
        near_free(binding->label);
    if (binding->matchlist)
        near_free(binding->matchlist);
    if (binding->command_set)
        far_free(binding->command_set);
    if (binding->help_text)
        far_free(binding->help_text);
    binding->label = binding->matchlist = binding->command_set = binding->help_text = nullptr;
}

void free_binding(KeyBinding *binding)
{
    free_binding_fields(binding);
    near_free(binding);
}

void free_override(CommandOverride *entry) { near_free(entry); }

static KeyBinding *kept; // bindings kept for reuse, in their old list order

// Frees a whole binding list.
static void free_bindings(KeyBinding **list)
{
    while (KeyBinding *binding = *list) {
        *list = binding->next;
        // The next node and this one's texts are fetched while the texts
        // are freed: a list of thousands is otherwise a miss per block.
        heap_prefetch(binding->next);
        heap_prefetch(binding->label);
        heap_prefetch(binding->matchlist);
        heap_prefetch(binding->command_set);
        heap_prefetch(binding->help_text);
        free_binding(binding);
    }
}

void free_override_list(CommandOverride **list)
{
    while (CommandOverride *entry = *list) {
        *list = entry->next;
        free_override(entry);
    }
}

void free_lists(void)
{
    free_override_list(&config.overrides);
    free_bindings(&config.bindings);
    free_kept_bindings();
    config.override_count = 0;
    config.binding_count = 0;
}

void keep_bindings(KeyBinding *list)
{
    free_kept_bindings();
    kept = list;
}

KeyBinding *new_binding(void)
{
    KeyBinding *node = (KeyBinding *)near_alloc(sizeof(KeyBinding));
    if (node)
        memset(node, 0, sizeof *node);
    return node;
}

KeyBinding *reuse_binding(void)
{
    KeyBinding *node = kept;
    if (!node)
        return new_binding();
    kept = node->next;
    fetch_binding_ahead(node, kept); // the next one comes in while this one is filled
    return node;
}

void free_kept_bindings(void) { free_bindings(&kept); }

CommandOverride *new_override(void)
{
    CommandOverride *node = (CommandOverride *)near_alloc(sizeof(CommandOverride));
    if (node)
        memset(node, 0, sizeof *node);
    return node;
}

void append_binding(KeyBinding ***tail, KeyBinding *node)
{
    node->next = nullptr;
    **tail = node;
    *tail = &node->next;
}

void append_override(CommandOverride ***tail, CommandOverride *node)
{
    node->next = nullptr;
    **tail = node;
    *tail = &node->next;
}
