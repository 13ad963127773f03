#pragma once

// The CLAP 1.1 extensions that Debian's partial copy of the headers leaves out (log, tail, render,
// posix-fd-support, voice-info), declared here with the names, extension identifiers and struct
// layouts CLAP hosts use. Each is a plain C struct of function pointers; tests/clap checks them
// against what a host expects.

#include <clap/host.h>
#include <clap/plugin.h>

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// log
static const char CLAP_EXT_LOG[] = "clap.log";
enum
{
    CLAP_LOG_DEBUG = 0,
    CLAP_LOG_INFO = 1,
    CLAP_LOG_WARNING = 2,
    CLAP_LOG_ERROR = 3,
    CLAP_LOG_FATAL = 4,
    CLAP_LOG_HOST_MISBEHAVING = 5,
    CLAP_LOG_PLUGIN_MISBEHAVING = 6,
};
typedef int32_t clap_log_severity;
typedef struct clap_host_log
{
    void (*log) (const clap_host_t* host, clap_log_severity severity, const char* msg);
} clap_host_log_t;

// tail
static const char CLAP_EXT_TAIL[] = "clap.tail";
typedef struct clap_plugin_tail
{
    uint32_t (*get) (const clap_plugin_t* plugin);
} clap_plugin_tail_t;
typedef struct clap_host_tail
{
    void (*changed) (const clap_host_t* host);
} clap_host_tail_t;

// render
static const char CLAP_EXT_RENDER[] = "clap.render";
enum
{
    CLAP_RENDER_REALTIME = 0,
    CLAP_RENDER_OFFLINE = 1,
};
typedef int32_t clap_plugin_render_mode;
typedef struct clap_plugin_render
{
    bool (*has_hard_realtime_requirement) (const clap_plugin_t* plugin);
    bool (*set) (const clap_plugin_t* plugin, clap_plugin_render_mode mode);
} clap_plugin_render_t;

// posix-fd-support
static const char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";
enum
{
    CLAP_POSIX_FD_READ = 1 << 0,
    CLAP_POSIX_FD_WRITE = 1 << 1,
    CLAP_POSIX_FD_ERROR = 1 << 2,
};
typedef uint32_t clap_posix_fd_flags_t;
typedef struct clap_plugin_posix_fd_support
{
    void (*on_fd) (const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t flags);
} clap_plugin_posix_fd_support_t;
typedef struct clap_host_posix_fd_support
{
    bool (*register_fd) (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
    bool (*modify_fd) (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
    bool (*unregister_fd) (const clap_host_t* host, int fd);
} clap_host_posix_fd_support_t;

// voice-info
static const char CLAP_EXT_VOICE_INFO[] = "clap.voice-info";
enum
{
    CLAP_VOICE_INFO_SUPPORTS_OVERLAPPING_NOTES = 1 << 0,
};
typedef struct clap_voice_info
{
    uint32_t voice_count;
    uint32_t voice_capacity;
    uint64_t flags;
} clap_voice_info_t;
typedef struct clap_plugin_voice_info
{
    bool (*get) (const clap_plugin_t* plugin, clap_voice_info_t* info);
} clap_plugin_voice_info_t;
typedef struct clap_host_voice_info
{
    void (*changed) (const clap_host_t* host);
} clap_host_voice_info_t;

#ifdef __cplusplus
}
#endif

// A choice parameter: later CLAP versions let a host show its texts as a menu; older hosts ignore
// the bit.
#ifndef CLAP_PARAM_IS_ENUM
#define CLAP_PARAM_IS_ENUM (1u << 16)
#endif
