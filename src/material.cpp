#include "material.h"

#include <cstring>

#include "util.h"

material_cache_t material_cache[max_threads];

void material_init() {
    for (int thread = 0; thread < max_threads; thread++) {
        material_cache_t* cache = &material_cache[thread];
        if (cache->entries != nullptr) continue;
        cache->entry_count = 0;
        cache->index_mask = 0;
    }
}

void material_alloc() {
    for (int thread = 0; thread < max_threads; thread++) {
        material_cache_t* cache = &material_cache[thread];
        if (cache->entries == nullptr) {
            cache->entries = static_cast<material_summary_t*>(my_malloc(material_cache_entries * sizeof(material_summary_t)));
        }
        cache->entry_count = material_cache_entries;
        cache->index_mask = material_cache_entries - 1;
        material_clear(thread);
    }
}

void material_clear(int thread) {
    material_cache_t* cache = &material_cache[thread];
    if (cache->entries != nullptr) std::memset(cache->entries, 0, cache->entry_count * sizeof(material_summary_t));
    cache->filled = 0;
    cache->probe_count = cache->hit_count = cache->store_count = cache->overwrite_count = 0;
}

void material_comp_info(material_summary_t* out, const board_t* board) {
    (void)board;
    std::memset(out, 0, sizeof(*out));
    out->scale_factor[0] = out->scale_factor[1] = scale_one;
}
