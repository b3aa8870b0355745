// Shapes: small descriptors of the JSON values that cross the agent boundary, with the TypeScript
// type each one stands for. They are data, so the page, the tests and the fake agent (plain Node)
// read the same table.

export type Shape =
  | { readonly kind: 'text' }
  | { readonly kind: 'number' }
  | { readonly kind: 'boolean' }
  | { readonly kind: 'literal'; readonly values: readonly (string | number | boolean)[] }
  | { readonly kind: 'any' }
  | { readonly kind: 'none' }
  | { readonly kind: 'list'; readonly of: Shape }
  | { readonly kind: 'map'; readonly of: Shape }
  | { readonly kind: 'object'; readonly members: Readonly<Record<string, Member>> }
  | { readonly kind: 'nullable'; readonly of: Shape }
  | { readonly kind: 'either'; readonly of: readonly Shape[] };

/** One member of an object shape; an optional member is left out when it has no value. */
export interface Member {
  readonly shape: Shape;
  readonly optional: boolean;
}

export const text = { kind: 'text' } as const;
export const num = { kind: 'number' } as const;
export const bool = { kind: 'boolean' } as const;
/** Any JSON value: a record whose form belongs to a feature area. */
export const anyValue = { kind: 'any' } as const;
/** An answer that the page does not read. */
export const none = { kind: 'none' } as const;

export function oneOf<const V extends readonly (string | number | boolean)[]>(...values: V) {
  return { kind: 'literal', values } as const;
}
export function list<const S extends Shape>(of: S) {
  return { kind: 'list', of } as const;
}
export function map<const S extends Shape>(of: S) {
  return { kind: 'map', of } as const;
}
export function nullable<const S extends Shape>(of: S) {
  return { kind: 'nullable', of } as const;
}
export function either<const S extends readonly Shape[]>(...of: S) {
  return { kind: 'either', of } as const;
}
export function opt<const S extends Shape>(shape: S) {
  return { shape, optional: true } as const;
}

type Fields = Readonly<Record<string, Shape | Member>>;
type AsMember<F> = F extends Member ? F : F extends Shape ? { shape: F; optional: false } : never;

export function obj<const F extends Fields>(fields: F) {
  const members: Record<string, Member> = {};
  for (const [name, f] of Object.entries(fields)) {
    members[name] = 'kind' in f ? { shape: f as Shape, optional: false } : (f as Member);
  }
  return { kind: 'object', members: members as { [K in keyof F]: AsMember<F[K]> } } as const;
}

/** The TypeScript type a shape stands for. */
export type Infer<S> = S extends { kind: 'text' }
  ? string
  : S extends { kind: 'number' }
    ? number
    : S extends { kind: 'boolean' }
      ? boolean
      : S extends { kind: 'literal'; values: readonly (infer V)[] }
        ? V
        : S extends { kind: 'any' } | { kind: 'none' }
          ? unknown
          : S extends { kind: 'list'; of: infer O }
            ? Infer<O>[]
            : S extends { kind: 'map'; of: infer O }
              ? Record<string, Infer<O>>
              : S extends { kind: 'nullable'; of: infer O }
                ? Infer<O> | null
                : S extends { kind: 'either'; of: readonly (infer O)[] }
                  ? Infer<O>
                  : S extends { kind: 'object'; members: infer M }
                    ? InferObject<M>
                    : never;

type Simplify<T> = { [K in keyof T]: T[K] };
type InferObject<M> = Simplify<
  { -readonly [K in keyof M as M[K] extends { optional: true } ? never : K]: M[K] extends { shape: infer S } ? Infer<S> : never } & {
    -readonly [K in keyof M as M[K] extends { optional: true } ? K : never]?: M[K] extends { shape: infer S } ? Infer<S> : never;
  }
>;

/**
 * Checks a value against a shape. Answers the path of the first mismatch ("" for the root), or
 * null when the value fits. Members not listed are allowed: only the listed ones are checked.
 */
export function mismatch(shape: Shape, value: unknown, path = ''): string | null {
  const here = path || '(racine)';
  switch (shape.kind) {
    case 'any':
    case 'none':
      return null;
    case 'text':
      return typeof value === 'string' ? null : here;
    case 'number':
      return typeof value === 'number' && Number.isFinite(value) ? null : here;
    case 'boolean':
      return typeof value === 'boolean' ? null : here;
    case 'literal':
      return shape.values.includes(value as string) ? null : here;
    case 'nullable':
      return value === null ? null : mismatch(shape.of, value, path);
    case 'either':
      return shape.of.some((s) => mismatch(s, value, path) === null) ? null : here;
    case 'list': {
      if (!Array.isArray(value)) return here;
      for (let i = 0; i < value.length; i++) {
        const m = mismatch(shape.of, value[i], `${path}[${i}]`);
        if (m !== null) return m;
      }
      return null;
    }
    case 'map':
    case 'object': {
      if (typeof value !== 'object' || value === null || Array.isArray(value)) return here;
      const record = value as Record<string, unknown>;
      if (shape.kind === 'map') {
        for (const [k, v] of Object.entries(record)) {
          const m = mismatch(shape.of, v, `${path}.${k}`);
          if (m !== null) return m;
        }
        return null;
      }
      for (const [k, member] of Object.entries(shape.members)) {
        if (!(k in record) || record[k] === undefined) {
          if (member.optional) continue;
          return `${path}.${k}`;
        }
        const m = mismatch(member.shape, record[k], `${path}.${k}`);
        if (m !== null) return m;
      }
      return null;
    }
  }
}

/** The smallest value that fits a shape: what a stand-in answers when it keeps no state. */
export function sample(shape: Shape): unknown {
  switch (shape.kind) {
    case 'text':
      return '';
    case 'number':
      return 0;
    case 'boolean':
      return false;
    case 'literal':
      return shape.values[0];
    case 'any':
    case 'none':
    case 'nullable':
      return null;
    case 'either':
      return shape.of[0] ? sample(shape.of[0]) : null;
    case 'list':
      return [];
    case 'map':
      return {};
    case 'object': {
      const out: Record<string, unknown> = {};
      for (const [k, m] of Object.entries(shape.members)) if (!m.optional) out[k] = sample(m.shape);
      return out;
    }
  }
}
