#pragma once

#include <zip.h>

// Hands a source object to libzip as a function source: libzip calls its Handle for every command and deletes it on
// ZIP_SOURCE_FREE; when libzip cannot take it, it is deleted at once. Source classes declare this struct a friend.
struct TZipFunctionSource
{
    template <class T> static zip_source_t *Adopt(zip_t *archive, T *state)
    {
        zip_source_t *source = zip_source_function(archive, &Callback<T>, state);
        if (source == nullptr)
            delete state;
        return source;
    }

    // The commands a source answers that libzip only reads from.
    static zip_int64_t ReadCommands()
    {
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    }

private:
    template <class T>
    static zip_int64_t Callback(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto *self = static_cast<T *>(state);
        if (command == ZIP_SOURCE_FREE) {
            delete self;
            return 0;
        }
        return self->Handle(data, length, command);
    }
};
