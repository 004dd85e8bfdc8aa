import { describe, expect, it } from 'vitest';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import ru from './ru';
import en from './en';

type Tree = { [key: string]: string | Tree };

function leaves(tree: Tree, prefix = ''): Map<string, string> {
  const out = new Map<string, string>();
  for (const [key, value] of Object.entries(tree)) {
    const path = prefix ? `${prefix}.${key}` : key;
    if (typeof value === 'string') out.set(path, value);
    else for (const [k, v] of leaves(value, path)) out.set(k, v);
  }
  return out;
}

const placeholders = (text: string): string[] => [...new Set([...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]!))].sort();
const forms = (text: string): number => text.split(' | ').length;

const russian = leaves(ru);
const english = leaves(en);

describe('catalogues', () => {
  it('have the same keys in Russian and English', () => {
    expect([...english.keys()].sort()).toEqual([...russian.keys()].sort());
  });

  it('use the same placeholders in both languages', () => {
    for (const [key, text] of russian) expect(placeholders(english.get(key) ?? ''), key).toEqual(placeholders(text));
  });

  it('write plurals with three Russian and two English forms', () => {
    for (const [key, text] of russian) {
      if (forms(text) === 1 && forms(english.get(key)!) === 1) continue;
      expect([forms(text), forms(english.get(key)!)], key).toEqual([3, 2]);
    }
  });

  // Texts given word for word, typewriter apostrophes included.
  it.each([
    [
      'terminal.banner.margin_isolated',
      "The Bybit account is in isolated margin: for coins with leverage above 1×, only the position's own margin holds it, so liquidation is closer than estimated.",
    ],
  ])('write %s as given in English', (key, text) => {
    expect(english.get(key)).toBe(text);
  });

  it('hold no braces but placeholders and no text the message syntax would read as a link', () => {
    for (const [key, text] of [...russian, ...english]) {
      expect(text.replace(/\{\w+\}/g, ''), key).not.toMatch(/[{}@]/);
    }
  });
});

// The refusal catalogue the backend and the server share: one row per code
// with the names of its params.
function refusalCatalogue(): Map<string, string[]> {
  const text = readFileSync(join(import.meta.dirname, '../../../proto/error_codes.md'), 'utf8');
  const codes = new Map<string, string[]>();
  for (const line of text.split('\n')) {
    const cells = line.split('|').map((c) => c.trim());
    if (!/^\d+$/.test(cells[1] ?? '')) continue;
    const params = [...(cells[3] ?? '').matchAll(/`(\w+)`/g)].map((m) => m[1]!);
    codes.set(cells[2]!.replace(/`/g, ''), params);
  }
  return codes;
}

describe('refusal texts', () => {
  const catalogue = refusalCatalogue();

  it('exist for every refusal code and for nothing else', () => {
    const keys = (tree: Tree) => Object.keys(tree.errors as Tree).sort();
    expect(keys(ru)).toEqual([...catalogue.keys()].sort());
    expect(keys(en)).toEqual([...catalogue.keys()].sort());
  });

  it('use only the params their refusal carries, or the filter name put in for its kind', () => {
    for (const [code, params] of catalogue) {
      const allowed = params.includes('kind') ? [...params, 'filter'] : params;
      const used = placeholders(russian.get(`errors.${code}`)!);
      for (const name of used) expect(allowed, `errors.${code} uses {${name}}`).toContain(name);
    }
  });
});
