#include "exit_trap.h"

#include <cstdio>
#include <cstdlib>
#include <unordered_set>

std::jmp_buf *exit_trap;
int exit_status;

namespace {

bool tracking;
// Allocated with the C library's own allocator through operator new, which is not wrapped.
std::unordered_set<void *> *blocks;
std::unordered_set<FILE *> *files;

}  // namespace

extern "C" {

[[noreturn]] void __real_exit(int status);
void *__real_malloc(std::size_t size);
void *__real_realloc(void *memory, std::size_t size);
void __real_free(void *memory);
char *__real_strndup(const char *text, std::size_t size);
FILE *__real_fopen(const char *path, const char *mode);
int __real_fclose(FILE *file);

[[noreturn]] void __wrap_exit(int status)
{
    if (exit_trap == nullptr)
        __real_exit(status);
    std::fflush(stdout);  // as exit does, for code that writes through stdio
    exit_status = status;
    std::longjmp(*exit_trap, 1);
}

void *__wrap_malloc(std::size_t size)
{
    void *memory = __real_malloc(size);
    if (tracking && memory != nullptr)
        blocks->insert(memory);
    return memory;
}

void *__wrap_realloc(void *memory, std::size_t size)
{
    void *moved = __real_realloc(memory, size);
    if (tracking && moved != nullptr) {
        blocks->erase(memory);
        blocks->insert(moved);
    }
    return moved;
}

void __wrap_free(void *memory)
{
    if (blocks != nullptr)
        blocks->erase(memory);
    __real_free(memory);
}

char *__wrap_strndup(const char *text, std::size_t size)
{
    char *copy = __real_strndup(text, size);
    if (tracking && copy != nullptr)
        blocks->insert(copy);
    return copy;
}

FILE *__wrap_fopen(const char *path, const char *mode)
{
    FILE *file = __real_fopen(path, mode);
    if (tracking && file != nullptr)
        files->insert(file);
    return file;
}

int __wrap_fclose(FILE *file)
{
    if (files != nullptr)
        files->erase(file);
    return __real_fclose(file);
}

}  // extern "C"

void BeginTrappedRun()
{
    if (blocks == nullptr) {
        blocks = new std::unordered_set<void *>;
        files = new std::unordered_set<FILE *>;
    }
    tracking = true;
}

void EndTrappedRun()
{
    tracking = false;
    for (FILE *file : *files)
        __real_fclose(file);
    files->clear();
    for (void *memory : *blocks)
        __real_free(memory);
    blocks->clear();
}
