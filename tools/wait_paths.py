#!/usr/bin/env python3
"""The functions of the browser build that can be on the stack while the
game waits for the page, checked against what the build instruments.

The browser's game waits through Asyncify, which costs code in every
function it instruments, so the build instruments only the functions named
in src/platform/web/asyncify.txt (ASYNCIFY_ONLY). A function that can reach
a wait and is not instrumented would be cut short at the wait: the game
would go on with a key it never got. This finds them all and fails the
build when one is not instrumented, naming it and one way from it to a wait.

It reads the program as the linker's link-time optimisation left it (the
object file that wasm-ld --save-temps keeps), whose relocations say exactly
which function each function pointer is: a call through the exception
trampolines invoke_* of a known function (how a call that may throw is made
where something must be cleaned up) is followed to that function, and an
indirect call of a type (a virtual function, a std::function) to every
function of that type whose address is taken. Then it looks at the linked
module (and its symbol map) for what Asyncify did instrument.

No ready tool does this: Binaryen's own analysis either follows every
indirect call and invoke to anything (most of the program) or none.

Usage: wait_paths.py OBJECT WASM SYMBOLS LIST           check
       wait_paths.py OBJECT WASM SYMBOLS LIST --write   write LIST anew
"""
import collections
import re
import shutil
import subprocess
import sys

# The imports that wait: Emscripten names those of EM_ASYNC_JS so.
WAITING_PREFIX = "__asyncjs__"
TRAMPOLINE_PREFIX = "invoke_"


def leb(data, i):
    result = shift = 0
    while True:
        byte = data[i]
        i += 1
        result |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            return result, i


def skip_leb(data, i):
    while data[i] & 0x80:
        i += 1
    return i + 1


def name_at(data, i):
    length, i = leb(data, i)
    return data[i:i + length].decode("utf-8", "replace"), i + length


class Module:
    """The sections of a module or an object file that calls are made of."""

    def __init__(self, data):
        if data[:4] != b"\0asm":
            raise ValueError("not a WebAssembly module")
        self.types = []           # (params, results), each a bytes of value types
        self.imports = []         # (field, type) of each imported function
        self.function_types = []  # type of each defined function
        self.bodies = []          # (offset in the code section, body)
        self.custom = {}
        self.segments = []
        self.data = b""
        self.code_index = None    # the code section's number, for relocations
        i, number = 8, 0
        while i < len(data):
            section = data[i]
            size, i = leb(data, i + 1)
            body = data[i:i + size]
            i += size
            if section == 0:
                name, j = name_at(body, 0)
                self.custom[name] = body[j:]
            elif section == 1:
                self._types(body)
            elif section == 2:
                self._imports(body)
            elif section == 3:
                n, j = leb(body, 0)
                for _ in range(n):
                    t, j = leb(body, j)
                    self.function_types.append(t)
            elif section == 11:
                self._data(body)
            elif section == 10:
                self.code_index = number
                n, j = leb(body, 0)
                for _ in range(n):
                    length, j = leb(body, j)
                    self.bodies.append((j, body[j:j + length]))
                    j += length
            number += 1

    def _data(self, b):
        """Where each segment's bytes start in the section."""
        self.data = b
        self.segments = []
        n, i = leb(b, 0)
        for _ in range(n):
            flags, i = leb(b, i)
            if flags == 2:
                i = skip_leb(b, i)
            if flags != 1:  # an offset: i32.const, i64.const or global.get, then end
                i = skip_leb(b, i + 1) + 1
            size, i = leb(b, i)
            self.segments.append(i)
            i += size

    def _types(self, b):
        n, i = leb(b, 0)
        for _ in range(n):
            count, i = leb(b, i + 1)
            params = bytes(b[i:i + count])
            count, i = leb(b, i + count)
            self.types.append((params, bytes(b[i:i + count])))
            i += count

    def _imports(self, b):
        n, i = leb(b, 0)
        for _ in range(n):
            _, i = name_at(b, i)
            field, i = name_at(b, i)
            kind = b[i]
            i += 1
            if kind == 0:
                t, i = leb(b, i)
                self.imports.append((field, t))
            elif kind in (1, 2):  # a table (its element type first) or a memory
                i += kind == 1
                flags, i = leb(b, i)
                i = skip_leb(b, i)
                if flags & 1:
                    i = skip_leb(b, i)
            elif kind == 3:
                i += 2
            elif kind == 4:
                i = skip_leb(b, i + 1)
            else:
                raise ValueError(f"an import of kind {kind}")

    def type_of(self, function):
        if function < len(self.imports):
            return self.types[self.imports[function][1]]
        return self.types[self.function_types[function - len(self.imports)]]


# Stack effects (values taken, values left) of the instructions that a
# function pointer's way to its call can pass; anything else (a branch, a
# block's end) stops the search for it.
EFFECTS = {0x1A: (1, 0), 0x1B: (3, 1), 0x1C: (3, 1), 0x20: (0, 1), 0x21: (1, 0), 0x22: (1, 1), 0x23: (0, 1),
           0x24: (1, 0), 0x25: (1, 1), 0x26: (2, 0), 0x3F: (0, 1), 0x40: (1, 1), 0x45: (1, 1), 0x50: (1, 1),
           0xD0: (0, 1), 0xD1: (1, 1), 0xD2: (0, 1)}
EFFECTS.update({op: (1, 1) for op in range(0x28, 0x36)})
EFFECTS.update({op: (2, 0) for op in range(0x36, 0x3F)})
EFFECTS.update({op: (0, 1) for op in range(0x41, 0x45)})
EFFECTS.update({op: (2, 1) for op in list(range(0x46, 0x50)) + list(range(0x51, 0x67))})
for first, last in ((0x67, 0x69), (0x79, 0x7B), (0x8B, 0x91), (0x99, 0x9F), (0xA7, 0xC4)):
    EFFECTS.update({op: (1, 1) for op in range(first, last + 1)})
for first, last in ((0x6A, 0x78), (0x7C, 0x8A), (0x92, 0x98), (0xA0, 0xA6)):
    EFFECTS.update({op: (2, 1) for op in range(first, last + 1)})
BULK = {8: (3, 0), 9: (0, 0), 10: (3, 0), 11: (3, 0), 12: (3, 0), 13: (0, 0), 14: (3, 0), 15: (2, 1), 16: (0, 1),
        17: (3, 0)}
BULK.update({sub: (1, 1) for sub in range(8)})
BULK_IMMEDIATES = {8: 2, 9: 1, 10: 2, 11: 1, 12: 2, 13: 1, 14: 2, 15: 1, 16: 1, 17: 1}


def instructions(body):
    """Each instruction of a function body: (offset, opcode, immediate, effect)."""
    count, i = leb(body, 0)
    for _ in range(count):
        i = skip_leb(body, i) + 1
    while i < len(body):
        at, op = i, body[i]
        i += 1
        value, effect = None, EFFECTS.get(op)
        if op in (0x02, 0x03, 0x04):
            i = i + 1 if body[i] == 0x40 or body[i] >= 0x6F else skip_leb(body, i)
        elif op in (0x0C, 0x0D, 0x10, 0x12, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0xD2):
            value, i = leb(body, i)
        elif op in (0x11, 0x13):
            value, i = leb(body, i)
            i = skip_leb(body, i)
        elif op == 0x0E:
            n, i = leb(body, i)
            for _ in range(n + 1):
                i = skip_leb(body, i)
        elif 0x28 <= op <= 0x3E:
            value, i = leb(body, skip_leb(body, i))  # the offset
        elif op in (0x3F, 0x40, 0xD0):
            i += 1
        elif op in (0x41, 0x42):
            i = skip_leb(body, i)
        elif op == 0x43:
            i += 4
        elif op == 0x44:
            i += 8
        elif op == 0x1C:
            n, i = leb(body, i)
            i += n
        elif op == 0xFC:
            sub, i = leb(body, i)
            effect = BULK.get(sub)
            for _ in range(BULK_IMMEDIATES.get(sub, 0)):
                i = skip_leb(body, i)
        elif op in (0x06, 0x07, 0x08, 0x09, 0x18, 0xFD, 0xFE):
            raise ValueError(f"instruction 0x{op:02x} is not read here")
        yield at, op, value, effect


def producer(code, k, depth, effect_of):
    """The index of the instruction that left the value `depth` places below
    the top of the stack as code[k] runs (1 is the top), or None where a
    branch or a block comes between."""
    need = depth
    for j in range(k - 1, -1, -1):
        effect = effect_of(code[j])
        if effect is None:
            return None
        taken, left = effect
        if need <= left:
            return j if left == 1 else None
        need += taken - left
    return None


class Program:
    """The call graph of the object file that link-time optimisation made."""

    def __init__(self, data):
        m = Module(data)
        self.module = m
        imported = len(m.imports)
        self.names = {f: field for f, (field, _) in enumerate(m.imports)}
        self._symbols(m.custom.get("linking", b""))
        relocations = self._relocations(m.custom.get("reloc.CODE", b""), m.code_index)
        addresses = {}
        data_relocations = self._relocations(m.custom.get("reloc.DATA", b""), None, addresses)
        slots, plain = self._vtables(data_relocations, addresses)

        def effect_of(instruction):
            _, op, value, effect = instruction
            if op == 0x10:
                params, results = m.type_of(value)
                return len(params), len(results)
            if op == 0x11:
                params, results = m.types[value]
                return len(params) + 1, len(results)
            return effect

        # Each function's calls, and the functions whose address is taken
        # otherwise than to call them at once through a trampoline: in a
        # virtual table's slot, as data elsewhere or as a constant in code.
        self.direct = collections.defaultdict(set)
        self.indirect = collections.defaultdict(set)  # function -> (type, slot or None)
        in_code = set()

        def target(code, j, depth, t):
            """Where a called function is loaded from: ("slot", K) for a load
            at offset K from what a load at offset 0 gave (a virtual table,
            from its object), ("load", K) for another load at offset K, and
            None for anything else (a pointer passed in, made or kept)."""
            p = producer(code, j, depth, effect_of)
            if p is not None and code[p][1] == 0x20:  # a local: what it was set to here
                for q in range(p - 1, -1, -1):
                    if code[q][1] in (0x21, 0x22) and code[q][2] == code[p][2]:
                        p = producer(code, q, 1, effect_of)
                        break
                    if effect_of(code[q]) is None:
                        p = None
                        break
            if p is None or code[p][1] != 0x28:
                return t, None
            q = producer(code, p, 1, effect_of)
            vtable = q is not None and code[q][1] == 0x28 and code[q][2] == 0
            return t, ("slot" if vtable else "load", code[p][2])

        for k, (start, body) in enumerate(m.bodies):
            f = imported + k
            code = list(instructions(body))
            pointers = {start + at: target for at, target in
                        ((at, relocations.get(start + at + 1)) for at, op, _, _ in code if op == 0x41) if target}
            used = set()
            for j, (at, op, value, _) in enumerate(code):
                if op == 0x10:
                    self.direct[f].add(value)
                    if value < imported and self.names[value].startswith(TRAMPOLINE_PREFIX):
                        params, results = m.type_of(value)
                        first = producer(code, j, len(params), effect_of)
                        if first is not None and start + code[first][0] in pointers:
                            self.direct[f].add(pointers[start + code[first][0]])
                            used.add(start + code[first][0])
                        else:
                            self.indirect[f].add(target(code, j, len(params), (params[1:], results)))
                elif op == 0x11:
                    self.indirect[f].add(target(code, j, 1, m.types[value]))
            in_code.update(callee for at, callee in pointers.items() if at not in used)
        self.in_code = collections.defaultdict(set)
        self.plain = collections.defaultdict(set)
        for f in in_code:
            self.in_code[m.type_of(f)].add(f)
            self.plain[m.type_of(f)].add(f)
        for f in plain:
            self.plain[m.type_of(f)].add(f)
        self.slots = collections.defaultdict(set)
        for slot, f in slots:
            self.slots[(m.type_of(f), slot)].add(f)
            self.slots[(m.type_of(f), None)].add(f)

    def callees(self, t, where):
        """What an indirect call can reach. C++ calls a function of a virtual
        table only by loading it from its slot (the game takes no member
        pointers to virtual functions), so: a virtual call reaches that slot's
        functions in any table, and any function whose address the code took
        (it may have been put anywhere); another load at that offset may also
        reach a plain pointer kept in data; any other call, any plain
        pointer. (A table of data reached the way a slot is would be missed:
        the game indexes its arrays of functions.)"""
        if where is None:
            return self.plain[t]
        kind, offset = where
        return (self.in_code[t] if kind == "slot" else self.plain[t]) | self.slots[(t, offset)]

    def _vtables(self, functions, addresses):
        """The virtual tables' slots (offset from the table's address point,
        function) and the functions whose address is data elsewhere. A table
        starts after its type_info's address; its slots follow."""
        segments = self.module.segments
        ranges = []
        for name, segment, offset, size in self.data_symbol.values():
            if name.startswith("_ZTV") and segment < len(segments):
                ranges.append((segments[segment] + offset, segments[segment] + offset + size))
        ranges.sort()
        points = sorted(at + 4 for at, symbol in addresses.items()
                        if self.data_symbol.get(symbol, ("",))[0].startswith("_ZTI"))
        slots, plain = set(), set()
        for at, f in functions.items():
            inside = any(begin <= at < end for begin, end in ranges)
            point = max((p for p in points if p <= at), default=None)
            if inside and point is not None:
                slots.add((at - point, f))
            else:
                plain.add(f)
        return slots, plain

    def _symbols(self, linking):
        """Function names from the linking section's symbol table."""
        self.function_symbol = {}
        self.data_symbol = {}  # symbol -> (name, segment, offset, size)
        i = skip_leb(linking, 0) if linking else 0
        while i < len(linking):
            kind = linking[i]
            size, i = leb(linking, i + 1)
            end = i + size
            if kind == 8:
                n, i = leb(linking, i)
                for s in range(n):
                    symbol_kind = linking[i]
                    flags, i = leb(linking, i + 1)
                    if symbol_kind in (0, 2, 4, 5):
                        index, i = leb(linking, i)
                        if not flags & 0x10 or flags & 0x40:
                            name, i = name_at(linking, i)
                            if symbol_kind == 0 and index >= len(self.module.imports):
                                self.names[index] = name
                        if symbol_kind == 0:
                            self.function_symbol[s] = index
                    elif symbol_kind == 1:
                        name, i = name_at(linking, i)
                        if not flags & 0x10:
                            segment, i = leb(linking, i)
                            offset, i = leb(linking, i)
                            size, i = leb(linking, i)
                            self.data_symbol[s] = (name, segment, offset, size)
                    elif symbol_kind == 3:
                        i = skip_leb(linking, i)
            i = end

    def _relocations(self, section, code_index, memory=None):
        """Offset to function of the relocations of function addresses (and,
        into `memory`, offset to symbol of those of data addresses)."""
        found = {}
        if not section:
            return found
        target, i = leb(section, 0)
        if code_index is not None and target != code_index:
            raise ValueError("the code's relocations are not for the code section")
        n, i = leb(section, i)
        for _ in range(n):
            kind = section[i]
            offset, i = leb(section, i + 1)
            symbol, i = leb(section, i)
            if kind in (3, 4, 5, 8, 9, 11, 14, 15, 16, 17, 21, 22, 23, 25):
                i = skip_leb(section, i)
            if kind in (1, 2, 12, 18, 19):  # a function's index in the table
                found[offset] = self.function_symbol[symbol]
            elif kind in (5, 16) and memory is not None:
                memory[offset] = symbol
        return found

    def functions_at(self, targets):
        return [f for f in targets if f is not None]

    def waiting(self):
        """Each function that can reach a wait, with the next step of one way."""
        imported = len(self.module.imports)
        callers = collections.defaultdict(set)
        for f, callees in self.direct.items():
            for callee in callees:
                callers[callee].add(f)
        for f, calls in self.indirect.items():
            for t, slot in calls:
                for callee in self.callees(t, slot):
                    callers[callee].add(f)
        waits = [f for f in range(imported) if self.names[f].startswith(WAITING_PREFIX)]
        step = {f: None for f in waits}
        queue = collections.deque(waits)
        while queue:
            f = queue.popleft()
            for caller in callers[f]:
                if caller not in step:
                    step[caller] = f
                    queue.append(caller)
        return step, waits


def demangler():
    for name in ["llvm-cxxfilt"] + [f"llvm-cxxfilt-{v}" for v in range(30, 10, -1)]:
        if shutil.which(name):
            return name
    raise SystemExit("wait_paths.py: no llvm-cxxfilt (Debian's llvm-14, which emscripten brings)")


def demangled(names):
    """The names as the linker writes them in the module (LLVM's demangler)."""
    out = subprocess.run([demangler()], input="\n".join(names) + "\n", capture_output=True, text=True,
                         check=True).stdout.split("\n")
    return dict(zip(names, out))


def read_symbols(path):
    """Function index to name; the map escapes bytes as \\xx."""
    names = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            index, _, name = line.rstrip("\n").partition(":")
            raw = re.sub(rb"\\([0-9a-f]{2})", lambda m: bytes([int(m.group(1), 16)]), name.encode())
            names[int(index)] = raw.decode("utf-8", "replace")
    return names


def instrumented(wasm, names):
    """The names of the linked module's functions that Asyncify instrumented:
    those that read its state, the global its asyncify_stop_unwind sets."""
    m = Module(wasm)
    imported = len(m.imports)
    globals_of = {}
    for k, (_, body) in enumerate(m.bodies):
        globals_of[names.get(imported + k)] = [v for _, op, v, _ in instructions(body) if op in (0x23, 0x24)]
    if "asyncify_stop_unwind" not in globals_of:
        return None
    state = globals_of["asyncify_stop_unwind"][0]
    return {name for name, used in globals_of.items() if state in used and not name.startswith("asyncify_")}


def list_form(name):
    """A name as emcc's lists take it, and as it stays from one build to the
    next: the number the optimiser gives a second function of the same name
    goes, a dot would be read as a space, and brackets must pair where the
    list is split at commas, so each such character becomes a wildcard."""
    name = re.sub(r" \(\.\d+\)$", " (*)", name).replace(".", "*")
    if name.count("(") != name.count(")"):
        name = re.sub(r"[(),]", "*", name)
    return name


def way(program, step, readable, f):
    path = [f]
    while step.get(path[-1]) is not None:
        path.append(step[path[-1]])
    return " -> ".join(readable[program.names[g]] for g in path)


def main(argv):
    if len(argv) not in (5, 6) or (len(argv) == 6 and argv[5] != "--write"):
        print(__doc__, file=sys.stderr)
        return 2
    obj, wasm, symbols, listed = argv[1:5]
    with open(obj, "rb") as f:
        program = Program(f.read())
    step, waits = program.waiting()
    if not waits:
        print(f"{obj}: nothing waits (EM_ASYNC_JS): is this the browser's game?", file=sys.stderr)
        return 1
    imported = len(program.module.imports)
    waiting = [f for f in step if f >= imported]
    readable = demangled(sorted({program.names[f] for f in step}))
    linked = read_symbols(symbols)
    present = set(linked.values())
    if len(argv) == 6:
        # Only what the linked module still has: the rest was inlined.
        kept = sorted({list_form(readable[program.names[f]]) for f in waiting if readable[program.names[f]] in present})
        with open(listed, "w", encoding="utf-8") as f:
            f.write("".join(f"{name}\n" for name in kept))
        print(f"{listed}: {len(kept)} functions that can wait")
        return 0
    with open(wasm, "rb") as f:
        done = instrumented(f.read(), linked)
    if done is None:
        print(f"{wasm}: not built with Asyncify", file=sys.stderr)
        return 1
    missing = sorted((f for f in waiting if readable[program.names[f]] in present
                      and readable[program.names[f]] not in done), key=lambda f: readable[program.names[f]])
    for f in missing:
        print(f"can wait but is not instrumented: {way(program, step, readable, f)}", file=sys.stderr)
    if missing:
        print(f"{len(missing)} functions can reach a wait but Asyncify left them alone: add them to {listed} "
              f"(or write it anew: {argv[0]} {' '.join(argv[1:5])} --write)", file=sys.stderr)
        return 1
    print(f"{wasm}: each of the {len(waiting)} functions that can reach a wait is instrumented")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
