-- Oracle's data dictionary, as far as the workbench's catalog commands read it, built over
-- PostgreSQL's own catalog, so that the workbench's Oracle texts run unchanged on a PostgreSQL
-- test database.
--
-- How the Oracle world is modelled:
--  - Oracle keeps unquoted names in upper case: every name is shown upper-cased (a table created
--    as emp is EMP here, and SELECT * FROM EMP still reaches it on PostgreSQL).
--  - A schema is an owner. The objects of the schema public belong to the connected user (the
--    USER_ views show them, their owner is the user's name in upper case); the dictionary itself
--    lives in the schema sys (owner SYS) together with DUAL and the dynamic view V_$SESSION.
--  - Unqualified names (USER_TABLES, NVL2, DUAL) are found through the search path, as Oracle
--    finds them through its public synonyms.
--  - A public synonym that is no dictionary name of its own (V$SESSION for SYS.V_$SESSION) is a
--    view in the schema public_synonyms, which is on the search path and which the dictionary
--    views leave out: as on Oracle, no ALL_ view lists V$SESSION, only V_$SESSION.
--
-- Loaded statement by statement by dictionary_fixture.cpp: a statement ends with a line ending
-- in ";" outside a $$ body.

CREATE SCHEMA IF NOT EXISTS sys;

CREATE SCHEMA IF NOT EXISTS public_synonyms;

DO $$
BEGIN
    EXECUTE format('ALTER DATABASE %I SET search_path = public, sys, public_synonyms, dbo', current_database());
END
$$;

SET search_path = public, sys, public_synonyms, dbo;

-- Oracle's one-argument TO_CHAR of a number.
CREATE FUNCTION sys.to_char(p_value numeric) RETURNS text
    LANGUAGE sql IMMUTABLE AS $$ SELECT p_value::text $$;

-- NVL2(test, a, b): a when test is not null, otherwise b (converted to a's type, as Oracle does).
CREATE FUNCTION sys.nvl2(p_test anyelement, p_not_null text, p_null numeric) RETURNS text
    LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN p_test IS NULL THEN p_null::text ELSE p_not_null END $$;

-- The Oracle owner of a schema's objects.
CREATE FUNCTION sys.owner_of(p_schema text) RETURNS varchar
    LANGUAGE sql STABLE AS $$ SELECT upper(CASE WHEN p_schema = 'public' THEN current_user::text ELSE p_schema END)::varchar $$;

CREATE TABLE sys.dual (dummy varchar(1));

INSERT INTO sys.dual VALUES ('X');

CREATE VIEW sys.all_tables AS
SELECT sys.owner_of(t.table_schema) AS owner,
       upper(t.table_name)::varchar AS table_name,
       (CASE WHEN t.table_schema = 'sys' THEN 'SYSTEM' ELSE 'USERS' END)::varchar AS tablespace_name
FROM information_schema.tables t
WHERE t.table_type = 'BASE TABLE'
  AND t.table_schema NOT IN ('pg_catalog', 'information_schema', 'public_synonyms')
  AND t.table_schema NOT LIKE 'pg\_%';

CREATE VIEW sys.user_tables AS
SELECT table_name, tablespace_name
FROM sys.all_tables
WHERE owner = sys.owner_of('public');

CREATE VIEW sys.all_views AS
SELECT sys.owner_of(v.table_schema) AS owner,
       upper(v.table_name)::varchar AS view_name,
       length(v.view_definition)::numeric AS text_length,
       v.view_definition::text AS text
FROM information_schema.views v
WHERE v.table_schema NOT IN ('pg_catalog', 'information_schema', 'public_synonyms')
  AND v.table_schema NOT LIKE 'pg\_%';

CREATE VIEW sys.user_views AS
SELECT view_name, text_length, text
FROM sys.all_views
WHERE owner = sys.owner_of('public');

-- Columns of tables and views, with PostgreSQL's types named and sized the Oracle way
-- (whole numbers are NUMBER without precision, length 22; DATE has length 7).
CREATE VIEW sys.all_tab_columns AS
SELECT sys.owner_of(c.table_schema) AS owner,
       upper(c.table_name)::varchar AS table_name,
       upper(c.column_name)::varchar AS column_name,
       (CASE
            WHEN c.data_type IN ('smallint', 'integer', 'bigint', 'numeric') THEN 'NUMBER'
            WHEN c.data_type IN ('real', 'double precision') THEN 'FLOAT'
            WHEN c.data_type IN ('character varying', 'name') THEN 'VARCHAR2'
            WHEN c.data_type = 'character' THEN 'CHAR'
            WHEN c.data_type = 'text' THEN 'CLOB'
            WHEN c.data_type = 'bytea' THEN 'BLOB'
            WHEN c.data_type = 'date' THEN 'DATE'
            WHEN c.data_type LIKE 'timestamp%' THEN 'TIMESTAMP(' || c.datetime_precision || ')'
            ELSE upper(c.data_type)
        END)::varchar AS data_type,
       (CASE
            WHEN c.data_type IN ('character varying', 'character') THEN coalesce(c.character_maximum_length, 4000)
            WHEN c.data_type = 'name' THEN 128
            WHEN c.data_type = 'date' THEN 7
            WHEN c.data_type LIKE 'timestamp%' THEN 11
            WHEN c.data_type IN ('text', 'bytea') THEN 4000
            ELSE 22
        END)::numeric AS data_length,
       (CASE
            WHEN c.data_type = 'numeric' THEN c.numeric_precision
            WHEN c.data_type = 'double precision' THEN 126
            WHEN c.data_type = 'real' THEN 63
        END)::numeric AS data_precision,
       (CASE
            WHEN c.data_type IN ('smallint', 'integer', 'bigint') THEN 0
            WHEN c.data_type = 'numeric' THEN c.numeric_scale
            WHEN c.data_type LIKE 'timestamp%' THEN c.datetime_precision
        END)::numeric AS data_scale,
       (CASE WHEN c.is_nullable = 'YES' THEN 'Y' ELSE 'N' END)::varchar AS nullable,
       c.ordinal_position::numeric AS column_id,
       c.column_default::text AS data_default
FROM information_schema.columns c
WHERE c.table_schema NOT IN ('pg_catalog', 'information_schema', 'public_synonyms')
  AND c.table_schema NOT LIKE 'pg\_%';

CREATE VIEW sys.user_tab_columns AS
SELECT table_name, column_name, data_type, data_length, data_precision, data_scale, nullable,
       column_id, data_default
FROM sys.all_tab_columns
WHERE owner = sys.owner_of('public');

-- Constraints with Oracle's type letters: P primary key, U unique, R foreign key, C check
-- (PostgreSQL lists NOT NULL as a check, as Oracle does).
CREATE VIEW sys.all_constraints AS
SELECT sys.owner_of(k.constraint_schema) AS owner,
       upper(k.constraint_name)::varchar AS constraint_name,
       (CASE k.constraint_type
            WHEN 'PRIMARY KEY' THEN 'P'
            WHEN 'UNIQUE' THEN 'U'
            WHEN 'FOREIGN KEY' THEN 'R'
            ELSE 'C'
        END)::varchar AS constraint_type,
       upper(k.table_name)::varchar AS table_name
FROM information_schema.table_constraints k
WHERE k.constraint_schema NOT IN ('pg_catalog', 'information_schema', 'public_synonyms')
  AND k.constraint_schema NOT LIKE 'pg\_%';

CREATE VIEW sys.user_constraints AS
SELECT *
FROM sys.all_constraints
WHERE owner = sys.owner_of('public');

CREATE VIEW sys.all_cons_columns AS
SELECT sys.owner_of(u.constraint_schema) AS owner,
       upper(u.constraint_name)::varchar AS constraint_name,
       upper(u.table_name)::varchar AS table_name,
       upper(u.column_name)::varchar AS column_name,
       u.ordinal_position::numeric AS position
FROM information_schema.key_column_usage u
WHERE u.constraint_schema NOT IN ('pg_catalog', 'information_schema', 'public_synonyms')
  AND u.constraint_schema NOT LIKE 'pg\_%';

CREATE VIEW sys.user_cons_columns AS
SELECT *
FROM sys.all_cons_columns
WHERE owner = sys.owner_of('public');

-- The sessions: the dynamic view, and the public synonym users type.
CREATE VIEW sys.v_$session AS
SELECT a.pid::numeric AS sid,
       upper(a.usename)::varchar AS username,
       (CASE WHEN a.state = 'active' THEN 'ACTIVE' ELSE 'INACTIVE' END)::varchar AS status,
       a.application_name::varchar AS program,
       a.backend_start AS logon_time
FROM pg_stat_activity a
WHERE a.backend_type = 'client backend';

CREATE VIEW public_synonyms.v$session AS
SELECT * FROM sys.v_$session;
