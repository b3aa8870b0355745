// Types of provider.mjs for the TypeScript tests.

export interface OidcProviderOptions {
  alg?: 'RS256' | 'ES256' | 'HS256' | 'none';
  user?: Record<string, unknown>;
  claims?: Record<string, unknown>;
  foreignKey?: boolean;
  tokenFailure?: { status: number; body: unknown };
  expiresIn?: number;
}

export interface OidcProvider {
  readonly issuer: string;
  readonly options: OidcProviderOptions;
  readonly tokenRequests: Record<string, string>[];
  readonly authorizations: Record<string, string>[];
  follow(address: string): Promise<{ url: string; code: string; state: string }>;
  close(): Promise<void>;
}

export declare const DEFAULT_USER: Readonly<{ sub: string; email: string; email_verified: boolean; name: string; sid: string }>;

export declare function startOidcProvider(options?: OidcProviderOptions, port?: number): Promise<OidcProvider>;
