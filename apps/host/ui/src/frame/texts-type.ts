// What a view needs of the current language.
export interface Texts {
  locale: string;
  t(key: string, params?: Readonly<Record<string, string | number>>): string;
  plural(key: string, count: number, params?: Readonly<Record<string, string | number>>): string;
}
