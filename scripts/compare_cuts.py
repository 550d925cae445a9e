#!/usr/bin/env python3
"""Compares the statement cutter with each database's own client over script collections.

    scripts/compare_cuts.py BUILD_DIR [--pg-dir DIR] [--verbose]

For every collection the statements the client sends are the reference: psql's log (-L) of a
run against a throwaway cluster (tests/support/pg_cluster.sh), sqlite3_complete() as the sqlite3
shell uses it (python3's sqlite3.complete_statement), the GO line of sqlcmd, SQL*Plus's documented
rules. The cutter (BUILD_DIR/tests/cut_pieces_helper) cuts the same files by the database's rules
and by the plain rules. Statements are compared with comments made blanks, white space made one
blank and a final ";" dropped; statements shorter than 3 characters are left out on both sides, as
the worksheet skips them. The client's own commands (psql's "\\...", SQL*Plus commands, the shell's
dot commands) are no statements: they are counted apart.

Collections: the scripts kept in tests/worksheet/text/scripts (see the README there), the SQL
scripts of the PostgreSQL 15 package, a plain pg_dump and a sqlite3 .dump made here.
"""
import collections
import json
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
KEPT = os.path.join(ROOT, "tests", "worksheet", "text", "scripts")
PG_PACKAGE = "/usr/share/postgresql/15"
PG_DIR = "/tmp/kavot-compare-cuts-pg"  # --pg-dir: one for each build, as runs may overlap
PG_PORT = "5439"


# --- comments, as each database's lexer reads them --------------------------------------------

def blank_comments(sql, dialect):
    """The text with every comment made one blank; quotes are passed over whole."""
    out = []
    i, n = 0, len(sql)
    nests = dialect in ("postgresql", "sqlserver")
    word = lambda c: c.isalnum() or c in "_$"
    while i < n:
        c = sql[i]
        two = sql[i:i + 2]
        if two == "--":
            while i < n and sql[i] != "\n":
                i += 1
            out.append(" ")
        elif two == "/*":
            depth, i = 1, i + 2
            while i < n and depth:
                if nests and sql[i:i + 2] == "/*":
                    depth, i = depth + 1, i + 2
                elif sql[i:i + 2] == "*/":
                    depth, i = depth - 1, i + 2
                else:
                    i += 1
            out.append(" ")
        elif dialect == "oracle" and c in "qQ" and sql[i + 1:i + 2] == "'" and i + 2 < n and \
                (i == 0 or not word(sql[i - 1]) or sql[i - 1] in "nN"):
            close = {"[": "]", "{": "}", "(": ")", "<": ">"}.get(sql[i + 2], sql[i + 2]) + "'"
            end = sql.find(close, i + 3)
            end = n if end < 0 else end + 2
            out.append(sql[i:end])
            i = end
        elif c in "'\"":
            escapes = dialect == "postgresql" and c == "'" and i > 0 and sql[i - 1] in "eE" and \
                (i == 1 or not word(sql[i - 2]))
            j = i + 1
            while j < n and sql[j] != c:
                j += 2 if escapes and sql[j] == "\\" else 1
            out.append(sql[i:j + 1])
            i = j + 1
        elif dialect == "postgresql" and c == "$" and (i == 0 or not word(sql[i - 1])):
            m = re.match(r"\$([A-Za-z_][A-Za-z0-9_]*)?\$", sql[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = sql.find(m.group(0), i + len(m.group(0)))
            end = n if end < 0 else end + len(m.group(0))
            out.append(sql[i:end])
            i = end
        else:
            out.append(c)
            i += 1
    return "".join(out)


def normal(sql, dialect):
    text = re.sub(r"\s+", " ", blank_comments(sql, dialect)).strip()
    while text.endswith(";"):
        text = text[:-1].rstrip()
    return text


# --- the references ----------------------------------------------------------------------------

def psql(*args, database="postgres", stdin=None):
    return subprocess.run(["psql", "-X", "-q", "-h", PG_DIR, "-p", PG_PORT, "-U", "postgres",
                           "-d", database, *args], input=stdin, capture_output=True, text=True)


def psql_log(path, aborted):
    """What psql sends for the file: its -L log, in a fresh database; `aborted` runs it in a
    transaction that has already failed, so that the server runs none of it (scripts meant for
    CREATE EXTENSION), with their "\\echo" lines emptied as CREATE EXTENSION empties them."""
    database = "cmp_%d" % psql_log.count
    psql_log.count += 1
    psql("-c", "CREATE DATABASE %s" % database)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    # \copy is psql's own (it sends a COPY of its making): left out, as the cutter passes it over.
    text, copies = re.subn(r"(?m)^\\copy\b.*$", "", text)
    with tempfile.TemporaryDirectory() as tmp:
        script, log = os.path.join(tmp, "script.sql"), os.path.join(tmp, "sent.log")
        with open(script, "w", encoding="utf-8") as f:
            f.write(re.sub(r"(?m)^\\echo.*$", "", text) if aborted else text)
        before = ["-c", "BEGIN; SELECT 1/0"] if aborted else []
        psql("-v", "ON_ERROR_STOP=0", "-L", log, *before, "-f", script, database=database)
        with open(log, encoding="utf-8", errors="replace") as f:
            sent = f.read()
    psql("-c", "DROP DATABASE %s" % database)
    statements = re.findall(r"\*{9} QUERY \*{10}\n(.*?)\n\*{26}\n", sent, re.S)
    return (statements[1:] if aborted else statements), copies  # [0]: the -c before


psql_log.count = 0


def sqlite_shell_statements(path):
    """The statements the sqlite3 shell sends: lines gathered until sqlite3_complete() says the
    text is whole; a dot command at a statement's start is the shell's own."""
    statements, buffer, commands = [], "", 0
    with open(path, encoding="utf-8") as f:
        for line in f:
            if not buffer.strip() and line.lstrip().startswith("."):
                commands += 1
                continue
            buffer += line
            if sqlite3.complete_statement(buffer):
                statements.append(buffer)
                buffer = ""
    if buffer.strip():
        statements.append(buffer)
    return statements, commands


GO_LINE = re.compile(r"^\s*go(\s+\d+)?\s*(--.*)?$", re.I)


def open_at_end(text):
    """Whether a quoted text or a block comment (they nest) is left open at the text's end."""
    i, n, depth, quote = 0, len(text), 0, None
    while i < n:
        if quote:
            if text[i] == quote:
                quote = None
        elif depth:
            if text.startswith("/*", i):
                depth, i = depth + 1, i + 1
            elif text.startswith("*/", i):
                depth, i = depth - 1, i + 1
        elif text.startswith("--", i):
            while i < n and text[i] != "\n":
                i += 1
        elif text.startswith("/*", i):
            depth, i = 1, i + 1
        elif text[i] in "'\"":
            quote = text[i]
        i += 1
    return bool(quote or depth)


def go_batches(path):
    """sqlcmd's rule: a line holding only GO (or GO n), outside quoted texts and block
    comments, ends the batch."""
    batches, batch = [], []
    with open(path, encoding="utf-8-sig") as f:
        for line in f:
            if GO_LINE.match(line.rstrip("\r\n")) and not open_at_end("".join(batch)):
                batches.append("".join(batch))
                batch = []
            else:
                batch.append(line)
    batches.append("".join(batch))
    return batches


SQLPLUS_COMMANDS = [("ACCEPT", 3), ("ARCHIVE", 7), ("ATTRIBUTE", 4), ("BREAK", 3), ("BTITLE", 3),
                    ("CLEAR", 2), ("COLUMN", 3), ("COMPUTE", 4), ("CONNECT", 4), ("DEFINE", 3),
                    ("DISCONNECT", 4), ("EXECUTE", 4), ("EXIT", 4), ("HOST", 2), ("PASSWORD", 5),
                    ("PAUSE", 3), ("PRINT", 3), ("PROMPT", 3), ("QUIT", 4), ("REMARK", 3),
                    ("REPFOOTER", 4), ("REPHEADER", 4), ("SET", 3), ("SHOW", 3), ("SPOOL", 3),
                    ("START", 3), ("STORE", 5), ("TIMING", 4), ("TTITLE", 3), ("UNDEFINE", 5),
                    ("VARIABLE", 3), ("WHENEVER", 8)]
SQL_SET = ("TRANSACTION", "ROLE", "CONSTRAINT", "CONSTRAINTS")
PLSQL_START = re.compile(r"^\s*(DECLARE|BEGIN)\b|^\s*CREATE\s+(OR\s+REPLACE\s+)?"
                         r"((NON)?EDITIONABLE\s+)?(FUNCTION|PROCEDURE|PACKAGE|TRIGGER|TYPE\s+BODY)\b",
                         re.I)


def sqlplus_command(line):
    words = line.split()
    if not words:
        return False
    if words[0].startswith("@"):
        return True
    first = re.match(r"[A-Za-z]*", words[0]).group(0).upper()
    for name, shortest in SQLPLUS_COMMANDS:
        if shortest <= len(first) <= len(name) and name.startswith(first):
            return not (name == "SET" and len(words) > 1 and words[1].upper() in SQL_SET)
    return False


def sqlplus_statements(path):
    """SQL*Plus's documented rules: at a statement's start a SQL*Plus command takes its line (and
    the next after a final "-"); a SQL statement ends with a ";" at the end of a line or with a
    line holding only "/"; a PL/SQL block (CREATE PROCEDURE, FUNCTION, PACKAGE, TRIGGER, TYPE
    BODY, DECLARE, BEGIN) only with that "/" line. Quoted texts run over lines."""
    statements, buffer, commands = [], "", 0
    block = False
    going_on = False
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for line in lines:
        stripped = line.strip()
        if going_on:
            going_on = stripped.endswith("-")
            continue
        if not buffer.strip():
            if not stripped or stripped.startswith("--") or stripped == "/":
                continue
            if sqlplus_command(stripped):
                commands += not re.match(r"(?i)rem(a|ar|ark)?\b", stripped)  # a comment
                going_on = stripped.endswith("-")
                continue
            block = bool(PLSQL_START.match(line))
        in_quote = blank_comments(buffer + line, "oracle").count("'") % 2 == 1
        if not in_quote and stripped == "/":
            statements.append(buffer)
            buffer = ""
            continue
        buffer += line + "\n"
        if not block and not in_quote and blank_comments(buffer, "oracle").rstrip().endswith(";"):
            statements.append(buffer)
            buffer = ""
    if buffer.strip():
        statements.append(buffer)
    return statements, commands


# --- the cutter --------------------------------------------------------------------------------

def cut(helper, rules, path):
    out = subprocess.run([helper, rules, path], capture_output=True, text=True, check=True)
    statements, passed_over = [], 0
    for line in out.stdout.splitlines():
        piece = json.loads(line)
        passed_over += len(piece["passed_over"])
        statements.append(piece["statement"])
    return statements, passed_over


def same_count(reference, statements):
    left = collections.Counter(reference)
    same = 0
    for s in statements:
        if left[s] > 0:
            left[s] -= 1
            same += 1
    return same


# --- the collections ---------------------------------------------------------------------------

def kept(folder):
    path = os.path.join(KEPT, folder)
    if not os.path.isdir(path):
        return []
    return sorted(os.path.join(path, f) for f in os.listdir(path) if f.endswith(".sql"))


def make_pg_dump(folder):
    psql("-c", "DROP DATABASE IF EXISTS cmp_dump_source")
    psql("-c", "CREATE DATABASE cmp_dump_source")
    psql(database="cmp_dump_source", stdin=r"""
CREATE TABLE people (id int PRIMARY KEY, name text NOT NULL, note text);
INSERT INTO people SELECT g, 'O''Brien ' || g,
    CASE g % 4 WHEN 0 THEN E'a;b\n-- no comment' WHEN 1 THEN E'tab\there /* x */'
               WHEN 2 THEN E'back\\slash ''q''' ELSE NULL END
  FROM generate_series(1, 300) g;
CREATE TABLE log (id serial PRIMARY KEY, msg text, at timestamptz DEFAULT now());
CREATE FUNCTION noted() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO log (msg) VALUES ('person ' || NEW.id || '; it''s noted');
  RETURN NEW;
END
$$;
CREATE TRIGGER people_noted AFTER INSERT ON people FOR EACH ROW EXECUTE FUNCTION noted();
CREATE VIEW noted_people AS SELECT id, name, note FROM people WHERE note LIKE '%;%';
CREATE RULE noted_insert AS ON INSERT TO noted_people DO INSTEAD (
  INSERT INTO people VALUES (new.id, new.name, new.note);
  INSERT INTO log (msg) VALUES ('through the view; twice'));
CREATE FUNCTION next_of(n int) RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT n + 1; END;
COMMENT ON TABLE people IS 'Who is who; with ''quotes''';
DO $$ BEGIN
  FOR i IN 1..40 LOOP
    EXECUTE format('CREATE TABLE part_%s (k int PRIMARY KEY, v text DEFAULT %L)', i, 'v;' || i);
    EXECUTE format('INSERT INTO part_%s SELECT g, ''row '' || g FROM generate_series(1, 5) g', i);
    EXECUTE format('CREATE INDEX part_%s_v ON part_%s (v)', i, i);
  END LOOP;
END $$;
INSERT INTO log (msg) SELECT E'multi\nline ' || g FROM generate_series(1, 20) g;
""")
    path = os.path.join(folder, "pg_dump.sql")
    with open(path, "w") as f:
        subprocess.run(["pg_dump", "-h", PG_DIR, "-p", PG_PORT, "-U", "postgres",
                        "cmp_dump_source"], stdout=f, check=True)
    psql("-c", "DROP DATABASE cmp_dump_source")
    return path


def make_sqlite_dump(folder):
    db = os.path.join(folder, "made.db")
    con = sqlite3.connect(db)
    con.executescript("""
CREATE TABLE item (id INTEGER PRIMARY KEY, name TEXT, note TEXT, changed TEXT);
CREATE TABLE audit (item INTEGER, what TEXT);
CREATE TRIGGER item_added AFTER INSERT ON item BEGIN
  INSERT INTO audit VALUES (new.id, 'added; ' || new.name);
  UPDATE item SET changed = datetime('now') WHERE id = new.id;
END;
CREATE TRIGGER item_checked BEFORE UPDATE OF name ON item
WHEN new.name IS NULL BEGIN
  SELECT CASE WHEN old.name IS NULL THEN RAISE(IGNORE) ELSE RAISE(ABORT, 'name; kept') END;
END;
CREATE TEMP TABLE scratch (x);
CREATE VIEW item_notes AS SELECT id, note FROM item WHERE note LIKE '%;%';
CREATE TRIGGER item_notes_insert INSTEAD OF INSERT ON item_notes BEGIN
  INSERT INTO item (id, note) VALUES (new.id, new.note);
  INSERT INTO audit VALUES (new.id, 'END;');
END;
CREATE INDEX item_name ON item (name);
""")
    for i in range(1, 201):
        con.execute("INSERT INTO item (id, name, note) VALUES (?, ?, ?)",
                    (i, "it's %d" % i, "a;b\n-- %d /* c */" % i if i % 3 == 0 else None))
    con.commit()
    con.close()
    path = os.path.join(folder, "sqlite_dump.sql")
    with open(path, "w") as f:
        subprocess.run(["sqlite3", db, ".dump"], stdout=f, check=True)
    return path


def compare(name, rules, files, reference_of, helper, verbose):
    if not files:
        return 100.0
    totals = collections.Counter()
    differing = []
    for path in files:
        reference, commands = reference_of(path)
        reference = [s for s in (normal(r, rules) for r in reference) if len(s) >= 3]
        by_rules, passed_over = cut(helper, rules, path)
        by_rules = [s for s in (normal(c, rules) for c in by_rules) if len(s) >= 3]
        plain = [s for s in (normal(c, rules) for c in cut(helper, "plain", path)[0]) if len(s) >= 3]
        same = same_count(reference, by_rules)
        totals.update(files=1, reference=len(reference), same=same, cut=len(by_rules),
                      plain_same=same_count(reference, plain), commands=commands,
                      passed_over=passed_over)
        if same != len(reference) or len(by_rules) != len(reference):
            missing = collections.Counter(reference) - collections.Counter(by_rules)
            extra = collections.Counter(by_rules) - collections.Counter(reference)
            differing.append((os.path.basename(path), list(missing)[:3], list(extra)[:3]))
    share = 100.0 * totals["same"] / max(1, totals["reference"])
    plain_share = 100.0 * totals["plain_same"] / max(1, totals["reference"])
    print("%s: %d files, %d statements sent by the client" % (name, totals["files"],
                                                               totals["reference"]))
    print("  %s rules: %d cut the same (%.2f %%), %d differing, %d statements cut in all; "
          "%d client commands passed over (by the reference's rules: %d)"
          % (rules, totals["same"], share, totals["reference"] - totals["same"], totals["cut"],
             totals["passed_over"], totals["commands"]))
    print("  plain rules: %d cut the same (%.2f %%)" % (totals["plain_same"], plain_share))
    if verbose:
        for file, missing, extra in differing:
            print("    %s\n      client: %s\n      cutter: %s" % (file, missing, extra))
    return share


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    global PG_DIR
    helper = os.path.join(sys.argv[1], "tests", "cut_pieces_helper")
    verbose = "--verbose" in sys.argv
    if "--pg-dir" in sys.argv:
        PG_DIR = sys.argv[sys.argv.index("--pg-dir") + 1]
    subprocess.run(["bash", os.path.join(ROOT, "tests", "support", "pg_cluster.sh"), "start",
                    PG_DIR, PG_PORT], check=True, capture_output=True)
    made = tempfile.mkdtemp()
    try:
        package = sorted(os.path.join(PG_PACKAGE, f) for f in os.listdir(PG_PACKAGE)
                         if f.endswith(".sql"))
        extensions = os.path.join(PG_PACKAGE, "extension")
        package += sorted(os.path.join(extensions, f) for f in os.listdir(extensions)
                          if f.endswith(".sql"))
        shares = [
            compare("PostgreSQL 15 package scripts", "postgresql", package,
                    lambda p: psql_log(p, aborted=True), helper, verbose),
            compare("PostgreSQL regression scripts (kept)", "postgresql", kept("postgresql"),
                    lambda p: psql_log(p, aborted=False), helper, verbose),
            compare("PostgreSQL plain pg_dump (made here)", "postgresql", [make_pg_dump(made)],
                    lambda p: psql_log(p, aborted=False), helper, verbose),
            compare("SQLite sqlite3 .dump with triggers (made here)", "sqlite",
                    [make_sqlite_dump(made)], sqlite_shell_statements, helper, verbose),
            compare("SQLite scripts (kept)", "sqlite", kept("sqlite"), sqlite_shell_statements,
                    helper, verbose),
            compare("SQL Server scripts with GO (kept)", "sqlserver", kept("sqlserver"),
                    lambda p: (go_batches(p), 0), helper, verbose),
            compare("Oracle sample-schema scripts (kept)", "oracle", kept("oracle"),
                    sqlplus_statements, helper, verbose),
        ]
    finally:
        shutil.rmtree(made)
        subprocess.run(["bash", os.path.join(ROOT, "tests", "support", "pg_cluster.sh"), "stop",
                        PG_DIR, PG_PORT], capture_output=True)
    ok = min(shares) >= 99.9
    print("every collection at 99.9 % or more" if ok else "a collection below 99.9 %")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
