"""A process and everything it started, read from /proc: names, CPU time and proportional memory.

Shared by the end-to-end tests and the benchmarks under bench/.
"""

import os

TICKS = os.sysconf("SC_CLK_TCK")


def _stat_fields(pid):
    """The fields of /proc/PID/stat after the command name, which may hold blanks and ')'."""
    with open("/proc/%s/stat" % pid) as stat:
        return stat.read().rsplit(")", 1)[1].split()


def _cpu_of(fields):
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime


def process_table():
    """Every process's parent and CPU seconds (user and system), by pid."""
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            fields = _stat_fields(entry)
        except OSError:
            continue
        table[int(entry)] = (int(fields[1]), _cpu_of(fields))
    return table


def tree(pid, table=None):
    """The pid and all its descendants."""
    table = table or process_table()
    children = {}
    for child, (parent, _) in table.items():
        children.setdefault(parent, []).append(child)
    found, pending = [], [pid]
    while pending:
        current = pending.pop()
        found.append(current)
        pending.extend(children.get(current, []))
    return found


def command_name(pid):
    """The process's command name as the kernel keeps it (at most 15 characters)."""
    try:
        with open("/proc/%d/comm" % pid) as comm:
            return comm.read().strip()
    except OSError:
        return ""


def cpu_seconds(pid):
    return _cpu_of(_stat_fields(pid))


def tree_cpu_seconds(pid):
    table = process_table()
    return sum(table[p][1] for p in tree(pid, table) if p in table)


def pss_kib(pid):
    try:
        with open("/proc/%d/smaps_rollup" % pid) as rollup:
            for line in rollup:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def tree_pss_mib(pid):
    return sum(pss_kib(p) for p in tree(pid)) / 1024


def web_process_files(pid):
    """The files that the web processes under pid have mapped (their real paths)."""
    files = set()
    for member in tree(pid):
        if not command_name(member).startswith("WebKitWebProces"):
            continue
        try:
            with open("/proc/%d/maps" % member) as maps:
                for line in maps:
                    fields = line.split(None, 5)
                    if len(fields) == 6 and fields[5].startswith("/"):
                        files.add(os.path.realpath(fields[5].strip()))
        except OSError:
            pass
    return files
